// The student journal "Students.DAT" as Zentrav uses it: finding a student by
// the code, appending a new student, and writing the student's record back.
//
// A student is found by the value of the code as a whole number, not by its
// text: a stored "0123" is the code 123. Stored codes that do not read as a
// number (a blank row saved in the teacher's journal, a damaged record) can
// never equal a code and are passed over. Of several records with one code the
// first counts.
//
// Every step here holds the journal's exclusive lock from its first look at the
// file to its last write, so two lab computers registering on one shared journal
// both get their record, and a whole-journal rewrite by the teacher's program
// (which takes the same lock) never interleaves with a search or a write-back.
// Under the lock nothing can change the file, so the search reads it in blocks.
// A journal past its bound (records.h) is refused before the search reads it.
#pragma once

#include "recordfile.h"
#include "records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace records {

// Opens the journal that `journal` is bound to, for reading and writing: the
// existing file, or a new empty one when there is none. A journal that appeared
// since the caller looked (another registration created it a moment ago) is
// opened as it stands, never emptied.
void openJournal(RecordFile &journal);

enum class Registration { Found, Appended };

// Registration's search and append in one hold of the exclusive lock. Looks for
// the first record whose code has the value `code`. Found: `rec` holds that
// record as stored. Not found: `rec` holds the last record read (or what it held
// before, in an empty journal), `makeNew` fills in the new student's fields,
// and the record is appended. Either way the position is left on the student's
// record. Failures are EInOutError; what was written stays written.
Registration registerStudent(RecordFile &journal, std::int32_t code, TStudentRec &rec,
                             const std::function<void(TStudentRec &)> &makeNew);

// Writes the student's record back after a step of the test or the bench,
// under the exclusive lock, and leaves the position on it. `fields` (a mask of
// records::field bits) are the fields that the program has set since its last
// write-back: the score and the verdict at the test's end, a mark and the
// completion word after a measurement. The record at the position is the
// student's when it is still the same student: the same name (not empty) or
// the same code (the teacher may have corrected the other one). Otherwise (the
// teacher's program rewrote the journal and the records moved) the student is
// looked up again by the code. The stored record is read afresh under the lock,
// and only `fields` of it take `rec`'s bytes (the length and every byte behind
// it), never the name or the code: what the teacher corrected in the other
// fields meanwhile stays. A student no longer in the journal is appended whole
// from `rec`. Either way `rec` then holds the record as written. Returns the
// record number written.
std::int64_t writeStudentBack(RecordFile &journal, TStudentRec &rec, unsigned fields);

} // namespace records
