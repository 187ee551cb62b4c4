// The whole-file rewrite that cannot lose a record.
//
// Korvel rewrites a question file when it inserts or deletes a question, and the
// journal when it saves or deletes a row. A write that fails in the middle (a full
// disk, a file-size limit, the program killed) must not leave the only copy of the
// records half written, and the file must stay the same file, since Zentrav keeps
// the journal open for its whole run. So a rewrite goes in this order, under the
// exclusive lock of the open file:
//   1. the full new content is written to a partial copy ("<name>.rewrite.part"
//      next to the file), forced onto the disk and only then renamed to the
//      complete copy ("<name>.rewrite"): a copy under the complete name always
//      holds every record;
//   2. the disk space for the new length of the file is taken (the file grows to
//      it), so that the in-place part cannot run out of room;
//   3. the file itself is overwritten in place, from the first record that
//      changes, and cut after the last record; then forced onto the disk;
//   4. the copy is removed.
// A failure in step 1 or 2 removes the copy and leaves the file as it was; a
// failure in step 3 keeps the complete copy and raises ERewriteFailed, whose text
// names the copy's path. Readers that take a shared lock never see the file
// between steps 2 and 4.
//
// Where the file's folder refuses new files while the file itself is writable,
// the copies go to the spare folder that the program names (Korvel: the user's
// data folder) as "<file name>.<16 hex digits of the full path>.rewrite", so
// that files of one name in different lab folders keep apart. Each file has one
// copy name in each of the two folders; a new rewrite replaces an older copy.
//
// A program that was interrupted in step 3 finds the complete copy the next time
// it opens the file (findLeftoverCopy) and may put it back (restoreLeftoverCopy).
#pragma once

#include "recordfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace records {

class ERewriteFailed : public EInOutError {
public:
    ERewriteFailed(int code, std::string copyPath);
    const char *what() const noexcept override { return message_.c_str(); }
    // The complete copy, which holds the whole new content.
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

// The folder for the copies of files whose own folder refuses new files; it is
// made when first needed. Empty (the default): there is none, and such a
// rewrite fails as the folder refuses it.
void setSpareCopyFolder(const std::string &folder);

// The names of the complete and the partial copy of the file at `path` (a
// bare name is taken in the current folder), in its own folder or in the
// spare folder.
struct CopyNames {
    std::string complete;
    std::string partial;
};
CopyNames copyNamesBeside(const std::string &path);
CopyNames copyNamesInSpareFolder(const std::string &path); // empty without a spare folder

// What an interrupted rewrite of a file left behind.
struct LeftoverCopy {
    std::string path;         // the complete copy; empty when there is none
    std::int64_t records = 0; // whole records in it
};

// Under the exclusive lock of the open file: removes the partial copies of an
// earlier rewrite (they never hold all records) and returns the complete copy,
// the one beside the file first.
LeftoverCopy findLeftoverCopy(RecordFile &file);

// Under the exclusive lock of the open file: rewrites it with the records of the
// complete copy at copyPath (as any rewrite, so a failure loses nothing), then
// removes the copy. The position is left at the end.
void restoreLeftoverCopy(RecordFile &file, const std::string &copyPath);

// Both programs call this first thing: a write past the file-size limit then
// fails as a short write ("Disk full") instead of ending the program by SIGXFSZ.
void ignoreFileSizeSignal();

} // namespace records
