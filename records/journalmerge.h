// The teacher's save of the journal, merged with what Zentrav wrote meanwhile.
//
// Korvel's journal grid is a copy of "Students.DAT" taken when the grid was
// filled (the base). While the grid is shown, Zentrav appends students and
// writes scores and marks back into the same file. A save therefore looks at
// three versions of the journal, record by record and field by field:
//   base  the records the grid was filled from (or last wrote),
//   file  the records the file holds now, read under its exclusive lock,
//   grid  the grid's rows, each with the base record it shows, or kNewRow for
//         a row the teacher added.
// A field the teacher changed (the grid differs from the base) takes the grid's
// field; every other field keeps the file's bytes, those behind the length too.
// A base record is found in the file at its own place when the code there is
// the same, else by its code (the first free record with the same code value,
// or the same code bytes when the code is no number). The new journal holds the
// grid's rows in grid order; a base record that no grid row shows any more (the
// teacher deleted it) is left out, and so is a record that another program
// removed from the file, unless the teacher changed it. Records of the file that
// no base record accounts for (Zentrav appended them) follow, in file order.
//
// Pure: no file, no lock; the caller reads and writes under the lock.
#pragma once

#include "records.h"

#include <cstdint>
#include <vector>

namespace records {

constexpr std::int64_t kNewRow = -1;

struct JournalMerge {
    // The journal to write.
    std::vector<TStudentRec> records;
    // For each of them, the index of the grid row it comes from, or kNewRow
    // for a record that only the file held.
    std::vector<std::int64_t> gridRow;
    // For each of them, the record of the file whose bytes it keeps, or kNewRow
    // for a row the teacher added (or kept after another program removed it).
    std::vector<std::int64_t> fileRecord;
};

// rowBase[k] is the base record that grid row k shows (0-based), or kNewRow.
JournalMerge mergeJournal(const std::vector<TStudentRec> &base, const std::vector<TStudentRec> &file,
                          const std::vector<TStudentRec> &grid, const std::vector<std::int64_t> &rowBase);

// A save that was interrupted in its in-place write and is completed later,
// when other programs may have written into the journal since (they could not
// see its copy): `replaced` is the journal the save read, `saved` the journal
// it wrote, each with the record of `replaced` it came from (`savedFrom`, as
// JournalMerge::fileRecord), and `file` what the journal holds now. Each record
// of the file is told apart as either left by the interrupted write (the saved
// or the replaced record at its place, or the one's start and the other's end)
// or written since: a record written over its place is that student's, by the
// code it keeps, and one past the end of both is appended. The result is the
// save merged with those writes as "Записать" merges: the teacher's changed
// fields from the save, the other fields as written since, and the appended
// students after the save's records.
std::vector<TStudentRec> mergeInterruptedSave(const std::vector<TStudentRec> &replaced,
                                              const std::vector<TStudentRec> &saved,
                                              const std::vector<std::int64_t> &savedFrom,
                                              const std::vector<TStudentRec> &file);

// The fields whose texts differ, as a mask of records::field bits (FIO 0,
// Shifr 1, Score 2, Result 3, Mark1 to Mark6 4 to 9, Done 10). The bytes behind
// a text do not count.
unsigned changedFields(const TStudentRec &a, const TStudentRec &b);

} // namespace records
