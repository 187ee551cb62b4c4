// Korvel's side of an interrupted rewrite: when it opens a question file or the
// journal and a complete copy of an earlier rewrite of it is still there (the
// program or the machine stopped in the middle), it asks the teacher whether to
// put the copy back. Yes restores the file from the copy under its exclusive
// lock; No leaves the file and the copy as they are. Partial copies are removed
// without a question: they never hold all records.
//
// The copies of files whose lab folder refuses new files live in the user's
// data folder; Korvel names it here, on each open, before anything is rewritten.
#pragma once

#include <QString>

namespace records {
class RecordFile;
}

namespace korvel {

// The user's data folder of the program (QStandardPaths::AppDataLocation).
QString spareCopyFolder();

// Call right after opening the file, before reading it.
void offerLeftoverCopy(records::RecordFile &file);

} // namespace korvel
