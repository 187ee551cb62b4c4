#include "recordfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {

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
    int fd;
    do {
        fd = ::open(name_.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A missing folder in the path is told apart from a missing file.
        const std::size_t slash = name_.rfind('/');
        struct stat dir;
        if (errno == ENOENT && slash != std::string::npos && slash > 0
            && ::stat(name_.substr(0, slash).c_str(), &dir) != 0)
            throw EInOutError(kPathNotFound);
        fail(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(EISDIR);
    }
    fd_ = fd;
    size_ = recordSize > 0 ? recordSize : 1;
}

void RecordFile::openExisting(std::size_t recordSize)
{
    open(O_RDWR, recordSize);
}

void RecordFile::createOrEmpty(std::size_t recordSize)
{
    open(O_RDWR | O_CREAT | O_TRUNC, recordSize);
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
    struct flock fl {};
    fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
        if (errno != EINTR)
            fail(errno);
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

} // namespace records
