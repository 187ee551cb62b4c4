#include "recordfile.h"

#include "datafiles.h"
#include "records.h"
#include "saferewrite.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {
namespace {

std::atomic<std::chrono::milliseconds::rep> lockWaitMs{5000};

std::string pathOf(const std::string &name)
{
    return !name.empty() && name.front() == '/' ? name : dataPath(name);
}

const char *const kNotRegular = "it is not a regular file";

std::string beyondBound(const RecordBound &bound)
{
    return "it holds more than " + std::to_string(bound.records) + " records, the most that " + bound.fileKind
         + " may have";
}

EFileRefused refusal(const char *step, const std::string &name, const std::string &why)
{
    return EFileRefused(std::string("Cannot ") + step + " file " + pathOf(name) + ": " + why);
}

// Closes a file that is not taken and raises the refusal.
[[noreturn]] void refuse(int fd, const std::string &name, const std::string &why)
{
    ::close(fd);
    throw refusal("open", name, why);
}

void onLockTimer(int) {}

// The signal that ends a lock wait: a real-time signal that nobody else in the
// process handles (the browser engine has handlers of its own). Its handler does
// nothing and is installed without SA_RESTART, so that it makes the waiting
// fcntl return EINTR.
int lockTimerSignal()
{
    static const int signal = [] {
        int s = SIGRTMIN + 4;
        struct sigaction old {};
        while (s < SIGRTMAX && ::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_DFL)
            ++s;
        struct sigaction sa {};
        sa.sa_handler = onLockTimer;
        sigemptyset(&sa.sa_mask);
        ::sigaction(s, &sa, nullptr);
        return s;
    }();
    return signal;
}

timespec monotonicNow()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

bool reached(const timespec &now, const timespec &deadline)
{
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Interrupts the calling thread at the deadline, and every 20 ms after it, so
// that a tick that comes between two waits is never the last one.
class WaitTimer {
public:
    explicit WaitTimer(const timespec &deadline)
    {
        sigemptyset(&only_);
        sigaddset(&only_, lockTimerSignal());
        pthread_sigmask(SIG_UNBLOCK, &only_, &old_);
        sigevent ev {};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = lockTimerSignal();
        ev._sigev_un._tid = ::gettid(); // sigev_notify_thread_id, which the headers do not name
        armed_ = ::timer_create(CLOCK_MONOTONIC, &ev, &id_) == 0;
        if (armed_) {
            itimerspec when {};
            when.it_value = deadline;
            when.it_interval.tv_nsec = 20 * 1000 * 1000;
            if (::timer_settime(id_, TIMER_ABSTIME, &when, nullptr) != 0) {
                ::timer_delete(id_);
                armed_ = false;
            }
        }
    }
    ~WaitTimer()
    {
        if (armed_)
            ::timer_delete(id_);
        if (sigismember(&old_, lockTimerSignal()))
            pthread_sigmask(SIG_BLOCK, &only_, nullptr);
    }
    WaitTimer(const WaitTimer &) = delete;
    WaitTimer &operator=(const WaitTimer &) = delete;
    bool armed() const { return armed_; }

private:
    timer_t id_ {};
    bool armed_ = false;
    sigset_t only_ {};
    sigset_t old_ {};
};

} // namespace

EFileLocked::EFileLocked(const std::string &path)
    : EInOutError(kSharingViolation), message_("File " + path + " is locked by another program")
{
}

std::chrono::milliseconds setLockWait(std::chrono::milliseconds limit)
{
    return std::chrono::milliseconds(lockWaitMs.exchange(limit.count()));
}

RecordFile::~RecordFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void RecordFile::bind(const std::string &name)
{
    name_ = name;
}

void RecordFile::fail(int err)
{
    throw EInOutError(ioCodeFromErrno(err));
}

void RecordFile::requireOpen() const
{
    if (fd_ < 0)
        throw EInOutError(kFileNotOpen);
}

void RecordFile::open(int flags, std::size_t recordSize)
{
    // A new open replaces whatever the variable still held open.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Without blocking: a FIFO or a device under the name opens at once, and is
    // refused below; no terminal becomes the program's.
    int fd;
    do {
        fd = ::open(name_.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EISDIR)
            throw refusal("open", name_, kNotRegular);
        // A missing folder in the path is told apart from a missing file.
        const std::size_t slash = name_.rfind('/');
        struct stat dir;
        if (errno == ENOENT && slash != std::string::npos && slash > 0
            && ::stat(name_.substr(0, slash).c_str(), &dir) != 0)
            throw EInOutError(kPathNotFound);
        fail(errno);
    }
    const auto giveUp = [fd] {
        const int err = errno;
        ::close(fd);
        fail(err);
    };
    const std::size_t size = recordSize > 0 ? recordSize : 1;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        giveUp();
    if (!S_ISREG(st.st_mode))
        refuse(fd, name_, kNotRegular);
    const RecordBound bound = recordBound(size);
    if (bound.records > 0 && static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(size) > bound.records)
        refuse(fd, name_, beyondBound(bound));
    // A regular file is read and written as it would be without the flag.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        giveUp();
    fd_ = fd;
    size_ = size;
}

void RecordFile::openExisting(std::size_t recordSize)
{
    open(O_RDWR, recordSize);
}

void RecordFile::createOrEmpty(std::size_t recordSize)
{
    open(O_RDWR | O_CREAT | O_TRUNC, recordSize);
}

void RecordFile::openOrCreate(std::size_t recordSize)
{
    open(O_RDWR | O_CREAT, recordSize);
}

void RecordFile::seek(std::int64_t record)
{
    requireOpen();
    if (record < 0 || ::lseek(fd_, static_cast<off_t>(record * static_cast<std::int64_t>(size_)), SEEK_SET) < 0)
        fail(record < 0 ? EINVAL : errno);
}

std::int64_t RecordFile::position() const
{
    requireOpen();
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0)
        fail(errno);
    return static_cast<std::int64_t>(at) / static_cast<std::int64_t>(size_);
}

std::int64_t RecordFile::recordCount() const
{
    requireOpen();
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        fail(errno);
    return static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(size_);
}

std::int64_t RecordFile::recordCountWithinBound() const
{
    const std::int64_t count = recordCount();
    const RecordBound bound = recordBound(size_);
    if (bound.records > 0 && count > bound.records)
        throw refusal("read", name_, beyondBound(bound));
    return count;
}

bool RecordFile::eof() const
{
    requireOpen();
    return position() >= recordCount();
}

void RecordFile::read(void *buffer)
{
    if (readMany(buffer, 1) != 1)
        throw EInOutError(kReadBeyondEnd);
}

std::size_t RecordFile::readMany(void *buffer, std::size_t max)
{
    requireOpen();
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    if (start < 0)
        fail(errno);
    auto *out = static_cast<char *>(buffer);
    const std::size_t want = max * size_;
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd_, out + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    const std::size_t whole = got / size_;
    if (got % size_ != 0) {
        // A partial record at the end is not read: leave the position at its start.
        if (::lseek(fd_, start + static_cast<off_t>(whole * size_), SEEK_SET) < 0)
            fail(errno);
    }
    return whole;
}

void RecordFile::write(const void *buffer)
{
    writeMany(buffer, 1);
}

void RecordFile::writeMany(const void *buffer, std::size_t count)
{
    requireOpen();
    const auto *in = static_cast<const char *>(buffer);
    const std::size_t want = count * size_;
    std::size_t done = 0;
    while (done < want) {
        const ssize_t n = ::write(fd_, in + done, want - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Nothing more accepted after a part went through: a short write.
            fail(done > 0 ? ENOSPC : errno);
        }
        if (n == 0)
            throw EInOutError(kDiskFull);
        done += static_cast<std::size_t>(n);
    }
}

void RecordFile::truncate()
{
    requireOpen();
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd_, at) != 0)
        fail(errno);
}

void RecordFile::reserve(std::int64_t records)
{
    requireOpen();
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail(errno);
    const off_t want = static_cast<off_t>(records) * static_cast<off_t>(size_);
    if (want <= st.st_size)
        return;
    const int err = ::posix_fallocate(fd_, 0, want);
    if (err != 0) {
        // A part of the space may have been taken, and the length moved with it.
        while (::ftruncate(fd_, st.st_size) != 0 && errno == EINTR) {
        }
        fail(err);
    }
}

void RecordFile::sync()
{
    requireOpen();
    if (::fsync(fd_) != 0)
        fail(errno);
}

void RecordFile::close()
{
    requireOpen();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(errno);
}

void RecordFile::lock(LockKind kind)
{
    requireOpen();
    LockKind held = kind;
    for (;;) {
        waitForLock(held);
        try {
            if (!holdsItsName()) {
                // Renamed over or removed: go on with what the name holds now.
                // The old file's lock goes with it.
                reopenName();
                continue;
            }
            if (!completeInterruptedRewrite(*this, held)) {
                // Taken afresh rather than converted: two programs converting
                // their shared locks at once would wait for each other.
                unlockQuietly();
                held = LockKind::Exclusive;
                continue;
            }
        } catch (...) {
            unlockQuietly();
            throw;
        }
        break;
    }
    if (held != kind)
        waitForLock(kind); // from exclusive to shared: never waits
}

void RecordFile::waitForLock(LockKind kind)
{
    struct flock fl {};
    fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    timespec deadline = monotonicNow();
    const long long waitMs = lockWaitMs.load();
    deadline.tv_sec += static_cast<time_t>(waitMs / 1000);
    deadline.tv_nsec += static_cast<long>(waitMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            fail(errno);
        // Held by someone else: wait in the system's queue of the lock (the
        // waiters get it in turn), but only until the deadline, so that a lock
        // that another program keeps never holds the window for good.
        WaitTimer timer(deadline);
        if (!timer.armed())
            fail(errno);
        while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
            if (errno != EINTR)
                fail(errno);
            if (reached(monotonicNow(), deadline))
                throw EFileLocked(pathOf(name_));
        }
        return;
    }
}

void RecordFile::unlock()
{
    requireOpen();
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0)
        fail(errno);
}

void RecordFile::unlockQuietly()
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    if (fd_ >= 0)
        ::fcntl(fd_, F_OFD_SETLK, &fl);
}

FileStatus RecordFile::status() const
{
    requireOpen();
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        fail(errno);
    FileStatus out;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.bytes = static_cast<std::int64_t>(st.st_size);
    out.mode = static_cast<unsigned>(st.st_mode & 07777);
    return out;
}

bool RecordFile::holdsItsName() const
{
    struct stat mine, named;
    if (::fstat(fd_, &mine) != 0)
        fail(errno);
    if (::stat(name_.c_str(), &named) != 0)
        return false; // the open below tells why
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void RecordFile::reopenName()
{
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    // Opened as openExisting opens, with its checks. Should that fail, the
    // variable keeps the file it had, so that a later action tries again.
    const int old = fd_;
    fd_ = -1;
    try {
        open(O_RDWR, size_);
    } catch (...) {
        fd_ = old;
        throw;
    }
    ::close(old);
    if (at > 0 && ::lseek(fd_, at, SEEK_SET) < 0)
        fail(errno);
}

} // namespace records
