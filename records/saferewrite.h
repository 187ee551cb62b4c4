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
//   4. the copy is removed, or, where its folder no longer lets it go, marked
//      spent.
// A failure in step 1 or 2 removes the copy and leaves the file as it was; a
// failure in step 3 keeps the complete copy and raises ERewriteFailed, whose text
// names the copy's path. Readers that take a shared lock never see the file
// between steps 2 and 4.
//
// A rewrite that stopped in step 3 or 4 (the program killed, the machine off,
// an error of the disk) is completed by the next program that locks the file:
// RecordFile::lock calls completeInterruptedRewrite, which writes the copy's
// records into the file before the caller reads or writes anything, so that no
// write lands on a half-rewritten file and none is undone later. A copy applies
// only to the file it was made for: it ends in a mark that names the file
// (device and inode), the length of the content it replaces, its own record
// count and a checksum of it all, and a state byte, live or spent. A copy whose
// mark does not fit the file (another file holds the name now, or the file's
// length is none that the rewrite can leave), whose checksum fails, or that is
// spent is never applied. A copy without a mark (left by an earlier version of
// the programs) is never applied on its own either.
//
// Where the file's folder refuses new files while the file itself is writable,
// the copies go to the spare folder that the program names (Korvel: the user's
// data folder) as "<file name>.<16 hex digits of the full path>.rewrite", so
// that files of one name in different lab folders keep apart. Each file has one
// copy name in each of the two folders; a new rewrite replaces an older copy.
// Only a program that names the same spare folder sees such a copy: Zentrav
// does not, and may write into the file meanwhile. So a spare copy of the
// journal also holds what the rewrite replaced and where each new record came
// from, and its completion merges (records/journalmerge, mergeInterruptedSave)
// with what the file holds by then instead of laying the copy over it.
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

// What a rewrite replaces, for a copy that may be completed after other
// programs have written into the file: the file's records as the rewrite found
// them, and for each new record the replaced record it comes from (-1: none).
struct ReplacedRecords {
    const void *records = nullptr;
    std::size_t count = 0;
    const std::int64_t *origin = nullptr; // one for each new record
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
    // are not written again in place. `replaced`, when given, goes into a copy
    // in the spare folder (see above). The position is left at the end.
    void rewrite(const void *records, std::size_t count, std::size_t unchangedBefore = 0,
                 const ReplacedRecords *replaced = nullptr);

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

// Under the exclusive lock of the open file, which completes any interrupted
// rewrite that a marked copy belongs to: removes the partial copies of an
// earlier rewrite (they never hold all records) and returns a complete copy
// that is still there without a mark, the one beside the file first. Such a
// copy is never applied on its own; restoreLeftoverCopy puts it back by hand.
LeftoverCopy findLeftoverCopy(RecordFile &file);

// Under the exclusive lock of the open file: rewrites it with the records of the
// complete copy at copyPath (as any rewrite, so a failure loses nothing), then
// removes the copy. The position is left at the end.
void restoreLeftoverCopy(RecordFile &file, const std::string &copyPath);

// RecordFile::lock's step after the lock is held and the file is the one under
// its name: completes the rewrite that a copy of the file (beside it, or in
// the spare folder) still applies to, and removes spent copies where their
// folder lets them go. The position stays where it was. Returns false, having
// written nothing, when a rewrite must be completed and `held` is only the
// shared lock. A copy that exists but cannot be opened to be checked raises
// ERewriteFailed: it may still apply, and no write may land before it.
bool completeInterruptedRewrite(RecordFile &file, LockKind held);

// Both programs call this first thing: a write past the file-size limit then
// fails as a short write ("Disk full") instead of ending the program by SIGXFSZ.
void ignoreFileSizeSignal();

} // namespace records
