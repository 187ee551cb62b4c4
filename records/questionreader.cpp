/*
 * Draws one question record under the shared lock, so that the count, seek and read all see one
 * unchanging file.
 */
#include "questionreader.h"

namespace records {

std::int64_t drawQuestion(RecordFile &file, const std::function<std::int64_t(std::int64_t count)> &pick,
                          TQuestionRec &rec)
{
    FileLock hold(file, LockKind::Shared);
    const std::int64_t index = pick(file.recordCountWithinBound());
    file.seek(index);
    file.read(&rec);
    return index;
}

} // namespace records
