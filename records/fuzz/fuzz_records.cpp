// Arbitrary bytes through records/, three ways:
//   1. the bytes as they are, read as a question file and as a journal: every
//      whole record is read and decoded, partial records are never read;
//   2. the bytes spread over whole journal records (TStudentRec, 73 bytes):
//      a registration searches them for a code and appends when it is not
//      there, then the student's record is written back; every other record
//      keeps its bytes;
//   3. the bytes spread over whole question records (TQuestionRec, 1,288
//      bytes): the safe rewrite inserts a record at a position and deletes it
//      again, as Korvel's insert and delete do; the file then holds exactly the
//      bytes asked for and no copy is left;
//   4. the bytes spread over the journals of a save that is completed after it
//      was stopped (what it replaced, what it saved, what the file holds by
//      then), with origins of the saved records that may point anywhere, as a
//      planted copy's could: the merge reads nothing outside them, and the
//      records past the end of both journals (students appended since) end it
//      in their order.
// Spreading makes whole records out of short inputs: record after record is
// cut from the input, read round and round, so that each input byte lands in
// a field of some record, 1,288-byte records included.
#include "records/integertext.h"
#include "records/journalmerge.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/saferewrite.h"
#include "records/studentjournal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace records;

namespace {

// In memory where there is a tmpfs: each rewrite syncs its copy and the file.
// Removed at the exit; the name is a plain array, which outlives every handler.
char scratch[64];

std::string scratchFolder()
{
    if (!scratch[0]) {
        std::strcpy(scratch, "/dev/shm/fuzz_records_XXXXXX");
        if (!mkdtemp(scratch)) {
            std::strcpy(scratch, "/tmp/fuzz_records_XXXXXX");
            if (!mkdtemp(scratch))
                std::abort();
        }
        std::atexit([] {
            for (const char *name : {"/data", "/Students.DAT", "/Qest.txt"})
                ::unlink((std::string(scratch) + name).c_str());
            ::rmdir(scratch);
        });
    }
    return scratch;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void writeFile(const std::string &path, const void *data, std::size_t size)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    check(out != nullptr);
    if (size)
        check(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);
}

std::vector<char> readFile(const std::string &path)
{
    std::vector<char> out;
    FILE *in = std::fopen(path.c_str(), "rb");
    check(in != nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(in);
    return out;
}

bool exists(const std::string &path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

template <typename Rec, typename Visit>
void readAll(const std::string &path, std::size_t size, Visit visit)
{
    RecordFile f;
    f.bind(path);
    f.openExisting(sizeof(Rec));
    const std::int64_t count = f.recordCount();
    check(count == static_cast<std::int64_t>(size / sizeof(Rec)));
    Rec rec;
    for (std::int64_t i = 0; i < count; ++i) {
        f.seek(i);
        f.read(&rec);
        visit(rec);
    }
    try {
        f.read(&rec); // at the end, or on a partial record
        std::abort();
    } catch (const EInOutError &e) {
        check(e.code() == kReadBeyondEnd);
    }
    f.close();
}

// `count` whole records of `Rec` cut from the input, read round and round.
template <typename Rec>
std::vector<Rec> spread(const std::uint8_t *data, std::size_t size, std::size_t count)
{
    std::vector<Rec> out(count);
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    for (std::size_t i = 0; i < count * sizeof(Rec); ++i)
        bytes[i] = size ? data[i % size] : 0;
    return out;
}

template <typename Rec>
bool sameBytes(const Rec &a, const Rec &b)
{
    return std::memcmp(&a, &b, sizeof(Rec)) == 0;
}

void rawRecords(const std::uint8_t *data, std::size_t size)
{
    const std::string path = scratchFolder() + "/data";
    writeFile(path, data, size);
    std::size_t total = 0;
    readAll<TQuestionRec>(path, size, [&](const TQuestionRec &q) {
        total += q.Question.text().size() + q.Answer4.text().size() + static_cast<std::size_t>(q.RightAnswer & 1);
    });
    readAll<TStudentRec>(path, size, [&](const TStudentRec &s) {
        for (int m = 1; m <= 6; ++m)
            total += s.mark(m).text().size();
        total += s.FIO.text().size() + s.Shifr.bytes().size() + s.Done.text().size();
        check(s.Shifr.bytes().size() <= 6 && s.FIO.bytes().size() <= 30);
    });
    check(total != static_cast<std::size_t>(-1));
}

// The code asked for is the first record's, the second's, or one that no
// record holds, as the first input byte says.
void registrationAndWriteBack(const std::uint8_t *data, std::size_t size)
{
    const std::size_t count = 1 + (size ? data[0] % 12 : 0);
    const std::vector<TStudentRec> journal = spread<TStudentRec>(data, size, count);
    const std::string path = scratchFolder() + "/Students.DAT";
    writeFile(path, journal.data(), count * sizeof(TStudentRec));

    std::int32_t code = 999999; // fits the six characters of a new record's code
    const std::size_t pick = size ? data[size - 1] % 3 : 2;
    if (pick < count) {
        if (const auto value = integerValue(journal[pick].Shifr.bytes()))
            code = *value;
    }
    std::size_t holder = count;
    for (std::size_t i = 0; i < count && holder == count; ++i) {
        const auto value = integerValue(journal[i].Shifr.bytes());
        if (value && *value == code)
            holder = i;
    }

    RecordFile f;
    f.bind(path);
    openJournal(f);
    TStudentRec rec{};
    const Registration r = registerStudent(f, code, rec, [&](TStudentRec &fresh) {
        fresh.Shifr.setText(std::to_string(code));
        setNewStudentValues(fresh);
    });
    check((r == Registration::Found) == (holder < count));
    const std::size_t at = r == Registration::Found ? holder : count;
    check(f.position() == static_cast<std::int64_t>(at));
    if (r == Registration::Found)
        check(sameBytes(rec, journal[holder]));

    rec.Mark1.setText("+");
    rec.Done.setText("1");
    const unsigned set = field::mark(1) | field::kDone;
    const TStudentRec measured = rec;
    check(writeStudentBack(f, rec, set) == static_cast<std::int64_t>(at));
    f.close();
    // A stored record keeps every field but the two set, bytes and all.
    if (r == Registration::Found)
        check(sameBytes(rec, withFields(journal[holder], measured, set)));

    const std::vector<char> after = readFile(path);
    const std::size_t stored = r == Registration::Found ? count : count + 1;
    check(after.size() == stored * sizeof(TStudentRec));
    for (std::size_t i = 0; i < stored; ++i) {
        const char *got = after.data() + i * sizeof(TStudentRec);
        const void *want = i == at ? static_cast<const void *>(&rec) : static_cast<const void *>(&journal[i]);
        check(std::memcmp(got, want, sizeof(TStudentRec)) == 0);
    }
}

void insertAndDeleteByRewrite(const std::uint8_t *data, std::size_t size)
{
    const std::size_t count = size ? data[0] % 5 : 0;
    std::vector<TQuestionRec> questions = spread<TQuestionRec>(data, size, count + 1);
    const TQuestionRec inserted = questions.back();
    questions.pop_back();
    const std::string path = scratchFolder() + "/Qest.txt";
    writeFile(path, questions.data(), count * sizeof(TQuestionRec));
    const std::size_t p = size > 1 ? data[1] % (count + 1) : 0;

    RecordFile f;
    f.bind(path);
    f.openExisting(sizeof(TQuestionRec));
    std::vector<TQuestionRec> grown = questions;
    grown.insert(grown.begin() + static_cast<std::ptrdiff_t>(p), inserted);
    {
        WholeFileRewrite rewrite(f);
        rewrite.rewrite(grown.data(), grown.size(), p);
    }
    std::vector<char> after = readFile(path);
    check(after.size() == grown.size() * sizeof(TQuestionRec)
          && std::memcmp(after.data(), grown.data(), after.size()) == 0);
    check(f.position() == static_cast<std::int64_t>(grown.size()));

    {
        WholeFileRewrite rewrite(f);
        rewrite.rewrite(questions.data(), questions.size(), p);
    }
    f.close();
    after = readFile(path);
    check(after.size() == count * sizeof(TQuestionRec)
          && (count == 0 || std::memcmp(after.data(), questions.data(), after.size()) == 0));
    const CopyNames copies = copyNamesBeside(path);
    check(!exists(copies.complete) && !exists(copies.partial));
}

void interruptedSave(const std::uint8_t *data, std::size_t size)
{
    const std::size_t replacedCount = size > 0 ? data[0] % 5 : 0;
    const std::size_t savedCount = size > 1 ? data[1] % 5 : 0;
    const std::size_t fileCount = size > 2 ? data[2] % 8 : 0;
    const std::vector<TStudentRec> all = spread<TStudentRec>(data, size, replacedCount + savedCount + fileCount);
    const std::vector<TStudentRec> replaced(all.begin(), all.begin() + replacedCount);
    const std::vector<TStudentRec> saved(all.begin() + replacedCount, all.begin() + replacedCount + savedCount);
    const std::vector<TStudentRec> file(all.begin() + replacedCount + savedCount, all.end());
    std::vector<std::int64_t> savedFrom(savedCount);
    for (std::size_t i = 0; i < savedCount; ++i)
        savedFrom[i] = size > 3 + i ? static_cast<std::int64_t>(data[3 + i] % (replacedCount + 3)) - 1 : kNewRow;

    const std::vector<TStudentRec> merged = mergeInterruptedSave(replaced, saved, savedFrom, file);
    const std::size_t reach = replacedCount > savedCount ? replacedCount : savedCount;
    const std::size_t appended = fileCount > reach ? fileCount - reach : 0;
    check(merged.size() >= appended);
    for (std::size_t k = 0; k < appended; ++k)
        check(sameBytes(merged[merged.size() - appended + k], file[reach + k]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    rawRecords(data, size);
    registrationAndWriteBack(data, size);
    insertAndDeleteByRewrite(data, size);
    interruptedSave(data, size);
    return 0;
}
