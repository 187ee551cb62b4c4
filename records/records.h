// The two record types that Zentrav and Korvel share, laid out byte for byte as
// the files of the lab hold them, and the words that both programs store.
//
//   TQuestionRec (1288 bytes): a test question of "Qest.txt" / "Qest1.txt".
//   TStudentRec  (73 bytes):   one student's line of the journal "Students.DAT".
#pragma once

#include "shortstring.h"

#include <cstddef>
#include <cstdint>

namespace records {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the record files hold little-endian integers as they lie in memory");

#pragma pack(push, 1)
struct TQuestionRec {
    std::int32_t Number;
    std::int32_t RightAnswer;
    ShortString<255> Question;
    ShortString<255> Answer1;
    ShortString<255> Answer2;
    ShortString<255> Answer3;
    ShortString<255> Answer4;

    ShortString<255> &answer(int n);
    const ShortString<255> &answer(int n) const;
};

struct TStudentRec {
    ShortString<30> FIO;
    ShortString<6> Shifr;
    ShortString<2> Score;
    ShortString<8> Result;
    ShortString<1> Mark1;
    ShortString<1> Mark2;
    ShortString<1> Mark3;
    ShortString<1> Mark4;
    ShortString<1> Mark5;
    ShortString<1> Mark6;
    ShortString<10> Done;

    // Marks 1 to 6 in the order of the bench's parameter boxes.
    ShortString<1> &mark(int n);
    const ShortString<1> &mark(int n) const;
};
#pragma pack(pop)

static_assert(sizeof(TQuestionRec) == 1288);
static_assert(offsetof(TQuestionRec, Question) == 8);
static_assert(offsetof(TQuestionRec, Answer4) == 1032);
static_assert(sizeof(TStudentRec) == 73);
static_assert(offsetof(TStudentRec, Shifr) == 31);
static_assert(offsetof(TStudentRec, Result) == 41);
static_assert(offsetof(TStudentRec, Mark1) == 50);
static_assert(offsetof(TStudentRec, Done) == 62);

constexpr std::size_t kQuestionRecSize = sizeof(TQuestionRec);
constexpr std::size_t kStudentRecSize = sizeof(TStudentRec);

// The most records that the programs take from a data file; a larger file is
// refused before it is read (RecordFile). A lab's journal gains a few hundred
// students a year: 200,000 records (14.6 MB) are centuries of classes, twice
// the journals the benchmarks measure, and the teacher's table still fills in
// well under a second at the bound. The test draws its questions numbered 1 to
// 15; 10,000 (12.9 MB) leaves any question bank far below the bound, and the
// editor's whole-file insert and delete stay short.
constexpr std::int64_t kMaxStudentRecords = 200000;
constexpr std::int64_t kMaxQuestionRecords = 10000;

// The bound of a record file by its record size, and what the file is called
// in the refusal: the journal's, the question files', and none (0) for any other.
struct RecordBound {
    std::int64_t records;
    const char *fileKind;
};
RecordBound recordBound(std::size_t recordSize);

// The fields of a TStudentRec as the bits of a mask, in the record's own order.
namespace field {
constexpr unsigned kFIO = 1u << 0;
constexpr unsigned kShifr = 1u << 1;
constexpr unsigned kScore = 1u << 2;
constexpr unsigned kResult = 1u << 3;
constexpr unsigned mark(int n) { return 1u << (3 + n); } // Mark1 to Mark6: bits 4 to 9
constexpr unsigned kDone = 1u << 10;

// Where each field lies: its offset and its capacity (the field is one byte longer).
struct Place {
    std::size_t offset;
    std::size_t capacity;
};
#define LAB_FIELD(name) Place{offsetof(TStudentRec, name), sizeof(TStudentRec::name) - 1}
constexpr Place kPlaces[] = {
    LAB_FIELD(FIO),   LAB_FIELD(Shifr), LAB_FIELD(Score), LAB_FIELD(Result), LAB_FIELD(Mark1), LAB_FIELD(Mark2),
    LAB_FIELD(Mark3), LAB_FIELD(Mark4), LAB_FIELD(Mark5), LAB_FIELD(Mark6),  LAB_FIELD(Done),
};
#undef LAB_FIELD
constexpr std::size_t kCount = sizeof kPlaces / sizeof kPlaces[0];
static_assert(kPlaces[kCount - 1].offset + kPlaces[kCount - 1].capacity + 1 == sizeof(TStudentRec));
static_assert(kDone == 1u << (kCount - 1));
} // namespace field

// `onto` with the fields of `mask` taken whole from `from`: the length byte and
// every byte behind it.
TStudentRec withFields(const TStudentRec &onto, const TStudentRec &from, unsigned mask);

// The stored words, in UTF-8. "зачeт" and "незачeт" hold a Latin e.
namespace words {
constexpr const char *kNotCredited = "не зачет"; // the verdict of a new record
constexpr const char *kCredited = "зачeт";       // a passed test
constexpr const char *kFailed = "незачeт";       // a failed test
constexpr const char *kWorkDone = "выполнена";   // all six parameters measured
constexpr const char *kMarkMeasured = "+";
constexpr const char *kMarkOpen = "-";
constexpr const char *kNewScore = "0";
} // namespace words

// Score "0", Result "не зачет", every mark "-", Done empty; the name and the code
// are the caller's. Bytes behind the texts keep what the record held.
void setNewStudentValues(TStudentRec &rec);

// True when all six marks are "+".
bool allMarksMeasured(const TStudentRec &rec);

} // namespace records
