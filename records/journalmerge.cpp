#include "journalmerge.h"

#include "integertext.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace records {
namespace {

// The text of a field as it is shown: at most its capacity, whatever the length byte says.
std::string_view textOf(const TStudentRec &rec, const field::Place &f)
{
    const auto *p = reinterpret_cast<const char *>(&rec) + f.offset;
    const std::size_t length = static_cast<unsigned char>(p[0]);
    return std::string_view(p + 1, length < f.capacity ? length : f.capacity);
}

// The key a record is looked up by when it is not at its own place: the code's
// value, or its bytes when it has none.
std::string codeKey(const TStudentRec &rec)
{
    const std::string_view shifr = rec.Shifr.bytes();
    if (const std::optional<std::int32_t> v = integerValue(shifr))
        return "#" + std::to_string(*v);
    return "=" + std::string(shifr);
}

} // namespace

unsigned changedFields(const TStudentRec &a, const TStudentRec &b)
{
    unsigned mask = 0;
    for (std::size_t i = 0; i < field::kCount; ++i)
        if (textOf(a, field::kPlaces[i]) != textOf(b, field::kPlaces[i]))
            mask |= 1u << i;
    return mask;
}

JournalMerge mergeJournal(const std::vector<TStudentRec> &base, const std::vector<TStudentRec> &file,
                          const std::vector<TStudentRec> &grid, const std::vector<std::int64_t> &rowBase)
{
    // Where each base record stands in the file now (-1: no longer there).
    std::vector<std::int64_t> inFile(base.size(), -1);
    std::vector<bool> claimed(file.size(), false);
    bool moved = false;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (i < file.size() && file[i].Shifr.bytes() == base[i].Shifr.bytes()) {
            inFile[i] = static_cast<std::int64_t>(i);
            claimed[i] = true;
        } else {
            moved = true;
        }
    }
    if (moved) {
        // The file's free records by code, each code's records in file order.
        std::unordered_map<std::string, std::vector<std::size_t>> byCode;
        for (std::size_t f = file.size(); f-- > 0;)
            if (!claimed[f])
                byCode[codeKey(file[f])].push_back(f);
        for (std::size_t i = 0; i < base.size(); ++i) {
            if (inFile[i] >= 0)
                continue;
            const auto it = byCode.find(codeKey(base[i]));
            if (it == byCode.end() || it->second.empty())
                continue;
            inFile[i] = static_cast<std::int64_t>(it->second.back());
            claimed[it->second.back()] = true;
            it->second.pop_back();
        }
    }

    JournalMerge out;
    out.records.reserve(grid.size() + file.size());
    out.gridRow.reserve(grid.size() + file.size());
    out.fileRecord.reserve(grid.size() + file.size());
    for (std::size_t k = 0; k < grid.size(); ++k) {
        const std::int64_t b = k < rowBase.size() ? rowBase[k] : kNewRow;
        std::int64_t from = kNewRow;
        if (b < 0 || static_cast<std::size_t>(b) >= base.size()) {
            out.records.push_back(grid[k]);
        } else {
            const unsigned changed = changedFields(grid[k], base[std::size_t(b)]);
            from = inFile[std::size_t(b)];
            if (from >= 0)
                out.records.push_back(withFields(file[std::size_t(from)], grid[k], changed));
            else if (changed != 0)
                out.records.push_back(withFields(base[std::size_t(b)], grid[k], changed));
            else
                continue;
        }
        out.gridRow.push_back(static_cast<std::int64_t>(k));
        out.fileRecord.push_back(from);
    }
    for (std::size_t f = 0; f < file.size(); ++f) {
        if (!claimed[f]) {
            out.records.push_back(file[f]);
            out.gridRow.push_back(kNewRow);
            out.fileRecord.push_back(static_cast<std::int64_t>(f));
        }
    }
    return out;
}

std::vector<TStudentRec> mergeInterruptedSave(const std::vector<TStudentRec> &replaced,
                                              const std::vector<TStudentRec> &saved,
                                              const std::vector<std::int64_t> &savedFrom,
                                              const std::vector<TStudentRec> &file)
{
    const std::size_t oldCount = replaced.size();
    const std::size_t newCount = saved.size();
    // Where the write reached past the old end, the file had grown by zero
    // bytes before it.
    TStudentRec zero;
    std::memset(&zero, 0, sizeof zero);
    const auto bytes = [](const TStudentRec &r) { return reinterpret_cast<const unsigned char *>(&r); };
    // `r` is `head`'s first bytes and `tail`'s last ones, cut anywhere.
    const auto spliced = [&](const TStudentRec &r, const TStudentRec &head, const TStudentRec &tail) {
        std::size_t k = 0;
        while (k < sizeof r && bytes(r)[k] == bytes(head)[k])
            ++k;
        return std::memcmp(bytes(r) + k, bytes(tail) + k, sizeof r - k) == 0;
    };
    // With the student's own name and code from `from`: the program that wrote
    // it never changes them, and the teacher's changes to them come from the save.
    const auto asStudent = [](TStudentRec written, const TStudentRec &from) {
        written.FIO = from.FIO;
        written.Shifr = from.Shifr;
        return written;
    };

    // The journal as the save found it, with the writes made since laid over
    // the students they belong to, and the students appended since behind it.
    std::vector<TStudentRec> since = replaced;
    std::vector<TStudentRec> grid = saved;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const TStudentRec &now = file[i];
        if (i >= oldCount && i >= newCount) {
            since.push_back(now);
            continue;
        }
        const TStudentRec &old = i < oldCount ? replaced[i] : zero;
        const bool left = i < newCount ? spliced(now, saved[i], old) || spliced(now, old, saved[i])
                                       : std::memcmp(&now, &old, sizeof now) == 0;
        if (left)
            continue;
        if (i < newCount && now.Shifr.bytes() == saved[i].Shifr.bytes()) {
            const std::int64_t from = i < savedFrom.size() ? savedFrom[i] : kNewRow;
            if (from >= 0 && static_cast<std::size_t>(from) < oldCount)
                since[std::size_t(from)] = asStudent(now, replaced[std::size_t(from)]);
            else
                grid[i] = asStudent(now, saved[i]); // a row the teacher added
        } else if (i < oldCount && now.Shifr.bytes() == replaced[i].Shifr.bytes()) {
            since[i] = asStudent(now, replaced[i]);
        } else {
            since.push_back(now); // no student of either at its place
        }
    }
    return mergeJournal(replaced, since, grid, savedFrom).records;
}

} // namespace records
