// Korvel's side of an interrupted rewrite. The first lock that any program takes
// on a file completes a rewrite of it that was left half done (records/
// saferewrite.h): Korvel takes one when it opens a question file or the journal,
// before it reads them, so the teacher never sees a half-rewritten file. Nothing
// is asked: the copy holds what the teacher last wrote, and leaving the file
// half rewritten is never the right answer. Partial copies are removed on the
// way: they never hold all records.
//
// The copies of files whose lab folder refuses new files live in the user's
// data folder; Korvel names it here, on each open, before anything is rewritten
// or completed.
#pragma once

#include <QString>

namespace records {
class RecordFile;
}

namespace korvel {

// The user's data folder of the program (QStandardPaths::AppDataLocation).
QString spareCopyFolder();

// Call right after opening the file, before reading it.
void settleInterruptedRewrite(records::RecordFile &file);

} // namespace korvel
