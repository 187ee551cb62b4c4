// The whole-file rewrite that cannot lose a record.
//
// Korvel rewrites a question file when it inserts or deletes a question, and the
// journal when it saves or deletes a row. A write that fails in the middle (a full
// disk) must not leave the only copy of the records half written, and the file
// must stay the same file, since Zentrav keeps the journal open for its whole run.
// So a rewrite goes in this order, under the exclusive lock of the open file:
//   1. the full new content is written to a sibling file next to it
//      ("<name>.rewrite", or "<name>.rewrite.2", ... when an earlier failure left
//      one there) and forced onto the disk;
//   2. the file itself is overwritten in place, from the first record that
//      changes, and cut after the last record; then forced onto the disk;
//   3. the sibling is removed.
// A failure in step 1 removes the partial sibling and leaves the file untouched;
// a failure in step 2 keeps the sibling and raises ERewriteFailed, whose text
// names the sibling's path. Readers that take a shared lock never see the file
// between steps 2 and 3.
#pragma once

#include "recordfile.h"

#include <cstddef>
#include <functional>
#include <string>

namespace records {

class ERewriteFailed : public EInOutError {
public:
    ERewriteFailed(int code, std::string copyPath);
    const char *what() const noexcept override { return message_.c_str(); }
    // The sibling file that holds the complete new content.
    const std::string &copyPath() const { return copyPath_; }

private:
    std::string copyPath_;
    std::string message_;
};

// Holds the exclusive lock of an open record file for as long as it lives, so
// that what the caller reads before the rewrite is what the rewrite replaces.
class WholeFileRewrite {
public:
    explicit WholeFileRewrite(RecordFile &file);
    ~WholeFileRewrite();
    WholeFileRewrite(const WholeFileRewrite &) = delete;
    WholeFileRewrite &operator=(const WholeFileRewrite &) = delete;

    // Replaces the content with `count` records of the file's record size.
    // Records before `unchangedBefore` are known to hold these bytes already and
    // are not written again in place. The position is left at the end.
    void rewrite(const void *records, std::size_t count, std::size_t unchangedBefore = 0);

private:
    RecordFile &file_;
};

// Takes the lock, rewrites, releases the lock.
void rewriteWholeFile(RecordFile &file, const void *records, std::size_t count);

// For tests: while one is set, step 2 writes record by record (otherwise in one
// write) and runs the observer before each record (its record number); it may
// throw to stand for a failing write, or wait to hold the rewrite at that step.
// Returns the previous observer.
using RewriteObserver = std::function<void(std::size_t record)>;
RewriteObserver setRewriteObserver(RewriteObserver observer);

} // namespace records
