/*
 * Gives numbered access to a question's four answers and a student's six marks, bounds data files
 * by record size, copies chosen journal fields between records, and fills a new student's default
 * texts.
 */
#include "records.h"

#include <cstring>
#include <stdexcept>

namespace records {

// Shares the const overload's switch, so an n outside 1 to 4 throws out_of_range; the const may be
// cast away because *this is not const here.
ShortString<255> &TQuestionRec::answer(int n)
{
    return const_cast<ShortString<255> &>(static_cast<const TQuestionRec &>(*this).answer(n));
}

const ShortString<255> &TQuestionRec::answer(int n) const
{
    switch (n) {
    case 1: return Answer1;
    case 2: return Answer2;
    case 3: return Answer3;
    case 4: return Answer4;
    }
    throw std::out_of_range("answer number");
}

ShortString<1> &TStudentRec::mark(int n)
{
    return const_cast<ShortString<1> &>(static_cast<const TStudentRec &>(*this).mark(n));
}

const ShortString<1> &TStudentRec::mark(int n) const
{
    switch (n) {
    case 1: return Mark1;
    case 2: return Mark2;
    case 3: return Mark3;
    case 4: return Mark4;
    case 5: return Mark5;
    case 6: return Mark6;
    }
    throw std::out_of_range("mark number");
}

void setNewStudentValues(TStudentRec &rec)
{
    rec.Score.setText(words::kNewScore);
    rec.Result.setText(words::kNotCredited);
    for (int n = 1; n <= 6; ++n)
        rec.mark(n).setText(words::kMarkOpen);
    rec.Done.setText("");
}

RecordBound recordBound(std::size_t recordSize)
{
    switch (recordSize) {
    // Only the two known record sizes get a bound; the 0 of any other size makes RecordFile skip
    // its check.
    case kStudentRecSize: return {kMaxStudentRecords, "a journal"};
    case kQuestionRecSize: return {kMaxQuestionRecords, "a question file"};
    default: return {0, ""};
    }
}

TStudentRec withFields(const TStudentRec &onto, const TStudentRec &from, unsigned mask)
{
    TStudentRec out;
    std::memcpy(&out, &onto, sizeof out);
    // Bit i of mask selects kPlaces[i]; copying capacity + 1 bytes takes the length byte and the
    // whole text area, e.g. Shifr: offset 31, 7 bytes.
    for (std::size_t i = 0; i < field::kCount; ++i) {
        const field::Place &f = field::kPlaces[i];
        if (mask & (1u << i))
            std::memcpy(reinterpret_cast<char *>(&out) + f.offset, reinterpret_cast<const char *>(&from) + f.offset,
                        f.capacity + 1);
    }
    return out;
}

bool allMarksMeasured(const TStudentRec &rec)
{
    for (int n = 1; n <= 6; ++n)
        if (rec.mark(n) != words::kMarkMeasured)
            return false;
    return true;
}

} // namespace records
