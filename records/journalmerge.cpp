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
    for (std::size_t k = 0; k < grid.size(); ++k) {
        const std::int64_t b = k < rowBase.size() ? rowBase[k] : kNewRow;
        if (b < 0 || static_cast<std::size_t>(b) >= base.size()) {
            out.records.push_back(grid[k]);
        } else {
            const unsigned changed = changedFields(grid[k], base[std::size_t(b)]);
            const std::int64_t f = inFile[std::size_t(b)];
            if (f >= 0)
                out.records.push_back(withFields(file[std::size_t(f)], grid[k], changed));
            else if (changed != 0)
                out.records.push_back(withFields(base[std::size_t(b)], grid[k], changed));
            else
                continue;
        }
        out.gridRow.push_back(static_cast<std::int64_t>(k));
    }
    for (std::size_t f = 0; f < file.size(); ++f) {
        if (!claimed[f]) {
            out.records.push_back(file[f]);
            out.gridRow.push_back(kNewRow);
        }
    }
    return out;
}

} // namespace records
