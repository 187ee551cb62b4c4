// A file of fixed-size records with no header: record n lies at byte n * size.
//
// One RecordFile is one file variable of the programs: it is bound to a name,
// opened (or created) with a record size, and then moved, read and written record
// by record. Every operation that touches the system goes straight to it (no
// buffering in the program, so the other program sees each write at once) and
// reports a failure as EInOutError with the code of the record-file table. Every
// operation but bind and open on a file that is not open fails with 103.
//
// Opening never waits on what stands under the name, and takes only a regular
// file of at most its bound of records (records.h): a FIFO, a device, a folder
// (also behind a link) or a file far beyond any lab's is refused with
// EFileRefused before anything is read or written, and the variable stays bound.
//
// The file is shared: both programs may hold it open for reading and writing.
// Where a guard is wanted, lock() takes an advisory lock on the whole file; the
// lock belongs to this open file, so two RecordFiles on one file exclude each
// other even inside one process. lock() waits a few seconds at most: a lock that
// another program keeps longer fails the action with EFileLocked, before it has
// read or written anything, so the same action works once the lock is gone.
//
// Holding the lock, lock() makes sure of two things before the caller reads or
// writes: that the open file is still the one under its name (another program
// may have renamed a new file over it; then the name is opened again, through
// the same open as openExisting, and locked in its turn, and the position is
// kept), and that no rewrite of the file was left half done (saferewrite.h:
// the first program that locks the file completes it from its copy, under the
// exclusive lock, also when it asked for the shared one).
#pragma once

#include "ioerror.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace records {

enum class LockKind { Shared, Exclusive };

// What the system says of an open file.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;
    unsigned mode = 0; // the permission bits
};

// Another program held the file's lock for the whole wait. The text names the
// file: "File <path> is locked by another program".
class EFileLocked : public EInOutError {
public:
    explicit EFileLocked(const std::string &path);
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file that the programs do not take: anything but a regular file, or more
// records than its bound. Code 5, as a file that the system refuses; the text
// names the file and says why, as the document loader words its refusals:
// "Cannot open file <path>: it is not a regular file".
class EFileRefused : public EInOutError {
public:
    explicit EFileRefused(const std::string &text) : EInOutError(kAccessDenied, text) {}
};

// How long lock() waits for a lock that another program holds (5 seconds unless
// changed). Returns the previous limit; tests shorten it.
std::chrono::milliseconds setLockWait(std::chrono::milliseconds limit);

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Attaches a name; touches no file and cannot fail. An open file stays open,
    // but the variable refers to the new name from now on.
    void bind(const std::string &name);
    const std::string &name() const { return name_; }

    void openExisting(std::size_t recordSize);
    void createOrEmpty(std::size_t recordSize);
    // Opens the file, creating it empty when there is none; an existing file is
    // never emptied.
    void openOrCreate(std::size_t recordSize);
    bool isOpen() const { return fd_ >= 0; }
    std::size_t recordSize() const { return size_; }

    void seek(std::int64_t record);
    std::int64_t position() const;
    std::int64_t recordCount() const;
    // The record count for a step that reads the whole file: a file that has
    // grown past its bound since it was opened is refused (EFileRefused "Cannot
    // read file <path>: ..."), before anything is read.
    std::int64_t recordCountWithinBound() const;
    bool eof() const;

    // Reads the record at the position into buffer (recordSize() bytes).
    void read(void *buffer);
    // Reads up to max whole records from the position; returns how many it read
    // (0 at the end). A partial record at the end is not read.
    std::size_t readMany(void *buffer, std::size_t max);
    // Stores recordSize() bytes at the position: over the record there, or appended.
    void write(const void *buffer);
    // Stores count whole records from the position on, as one write to the system.
    void writeMany(const void *buffer, std::size_t count);
    // Ends the file at the position.
    void truncate();
    // Takes the disk space for `records` records now, so that writing them
    // later cannot run out of room; the file grows to that length (zero bytes)
    // when it is shorter. On a failure the file keeps its old length.
    void reserve(std::int64_t records);
    // Forces what was written onto the disk.
    void sync();
    void close();
    FileStatus status() const;

    // Advisory lock on the whole file, waiting for it at most the lock wait, then
    // EFileLocked; released by unlock() or close(). Once held: the name opened
    // again if it holds another file now, an interrupted rewrite completed (see
    // the top of this header). A failure there releases the lock and raises.
    void lock(LockKind kind);
    void unlock();

private:
    void requireOpen() const;
    [[noreturn]] static void fail(int err);
    void open(int flags, std::size_t recordSize);
    void waitForLock(LockKind kind);
    void unlockQuietly();
    bool holdsItsName() const;
    void reopenName();

    std::string name_;
    int fd_ = -1;
    std::size_t size_ = 1;
};

// Holds a lock for as long as it lives.
class FileLock {
public:
    FileLock(RecordFile &file, LockKind kind) : file_(file) { file_.lock(kind); }
    ~FileLock() { if (file_.isOpen()) try { file_.unlock(); } catch (...) {} }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    RecordFile &file_;
};

} // namespace records
