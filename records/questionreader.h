// Reading the test's questions from "Qest.txt" / "Qest1.txt".
//
// The teacher's program rewrites a question file whole under the file's
// exclusive lock; a draw holds the shared lock from the record count to the end
// of the read, so it never sees a half-written file.
#pragma once

#include "recordfile.h"
#include "records.h"

#include <cstdint>
#include <functional>

namespace records {

// Takes the record count, lets `pick` choose a record number from it (the
// test's random draw: 0 to count - 1, and 0 for an empty file), moves there and
// reads that record into `rec`, all under the shared lock. Returns the record
// number; the position is left behind the record. An empty file fails with
// "Read beyond end of file" (100); a file grown past its bound since it was
// opened is refused (EFileRefused) before the draw.
std::int64_t drawQuestion(RecordFile &file, const std::function<std::int64_t(std::int64_t count)> &pick,
                          TQuestionRec &rec);

} // namespace records
