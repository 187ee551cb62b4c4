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

// Writes `rec` back as the student's record, under the exclusive lock, and
// leaves the position on it. The record at the position is overwritten when it
// is still the same student: the same name (not empty) or the same code (the
// teacher may have corrected the other one). Otherwise (the teacher's program rewrote the
// journal and the records moved) the student is looked up again by the code and
// overwritten where the record stands now, and appended only when it is gone.
// Over a stored record the name and the code stay as the journal holds them, and
// `rec` takes them too: only the score, the verdict, the marks and the
// completion word come from `rec`. Returns the record number written.
std::int64_t writeStudentBack(RecordFile &journal, TStudentRec &rec);

} // namespace records
