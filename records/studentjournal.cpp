#include "studentjournal.h"

#include "integertext.h"

#include <cstring>
#include <memory>

namespace records {
namespace {

// Records read at a time by the search: large enough that the system calls
// cost nothing next to the copy, small enough to stay in the cache.
constexpr std::size_t kBlockRecords = 8192;

// True when the record's code has the value `code`. Nearly every stored code is
// plain decimal digits (at most six, so the value always fits): those are read
// here at once; anything else goes through the full rules of integerValue.
inline bool hasCode(const TStudentRec &r, std::int32_t code)
{
    const std::string_view s = r.Shifr.bytes();
    std::int32_t value = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - unsigned('0');
        if (d > 9)
            break;
        value = value * 10 + static_cast<std::int32_t>(d);
    }
    if (i == s.size() && i > 0)
        return value == code;
    const std::optional<std::int32_t> v = integerValue(s);
    return v && *v == code;
}

// Reads the journal from record 0 in blocks and stops at the first record that
// `match` accepts: copies it into `rec`, leaves the position on it and returns
// its number. Without a match `rec` gets the last record read (it keeps what it
// held in an empty journal), the position is the end, and the result is -1.
template <typename Match>
std::int64_t findFirst(RecordFile &journal, const Match &match, TStudentRec &rec)
{
    journal.recordCountWithinBound(); // nothing of a file beyond any journal is read
    std::unique_ptr<TStudentRec[]> block(new TStudentRec[kBlockRecords]);
    journal.seek(0);
    std::int64_t base = 0;
    while (const std::size_t n = journal.readMany(block.get(), kBlockRecords)) {
        for (std::size_t k = 0; k < n; ++k) {
            if (match(block[k])) {
                std::memcpy(&rec, &block[k], sizeof rec);
                journal.seek(base + static_cast<std::int64_t>(k));
                return base + static_cast<std::int64_t>(k);
            }
        }
        base += static_cast<std::int64_t>(n);
        // Taken now: the next call may put the bytes of a partial record into the block.
        std::memcpy(&rec, &block[n - 1], sizeof rec);
    }
    return -1;
}

} // namespace

void openJournal(RecordFile &journal)
{
    // Never emptied: of two registrations that both found no journal, the
    // later one must not empty what the first has appended.
    journal.openOrCreate(kStudentRecSize);
}

Registration registerStudent(RecordFile &journal, std::int32_t code, TStudentRec &rec,
                             const std::function<void(TStudentRec &)> &makeNew)
{
    FileLock hold(journal, LockKind::Exclusive);
    const auto sameCode = [code](const TStudentRec &r) { return hasCode(r, code); };
    if (findFirst(journal, sameCode, rec) >= 0)
        return Registration::Found;
    makeNew(rec);
    journal.write(&rec);
    journal.seek(journal.position() - 1);
    return Registration::Appended;
}

std::int64_t writeStudentBack(RecordFile &journal, TStudentRec &rec, unsigned fields)
{
    FileLock hold(journal, LockKind::Exclusive);
    const std::string_view shifr = rec.Shifr.bytes();
    const std::optional<std::int32_t> code = integerValue(shifr);
    const auto hasOurCode = [&](const TStudentRec &r) { return code ? hasCode(r, *code) : r.Shifr.bytes() == shifr; };
    std::int64_t at = journal.position();
    TStudentRec there;
    bool stored = false;
    if (at < journal.recordCount()) {
        journal.read(&there);
        // The same student: the name, or the code, still the one we hold. The
        // teacher may have corrected the other one meanwhile. An empty name is
        // no sign: the teacher's blank rows have one too.
        stored = (!rec.FIO.bytes().empty() && there.FIO.bytes() == rec.FIO.bytes()) || hasOurCode(there);
    }
    if (!stored) {
        at = findFirst(journal, hasOurCode, there);
        stored = at >= 0;
        if (!stored)
            at = journal.recordCount();
    }
    // Over the stored record only the step's fields change: whatever the
    // teacher corrected in the others meanwhile stays. The name and the code
    // the program never changes; the journal's stay, and the next look-up uses them.
    if (stored)
        rec = withFields(there, rec, fields & ~(field::kFIO | field::kShifr));
    journal.seek(at);
    journal.write(&rec);
    journal.seek(at);
    return at;
}

} // namespace records
