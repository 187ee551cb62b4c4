#include "saferewrite.h"

#include "datafiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {
namespace {

RewriteObserver &observer()
{
    static RewriteObserver o;
    return o;
}

std::string absolutePath(const std::string &name)
{
    if (!name.empty() && name.front() == '/')
        return name;
    return currentFolder() + "/" + name;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

[[noreturn]] void failErrno(int err)
{
    throw EInOutError(ioCodeFromErrno(err));
}

// Creates a sibling that no earlier rewrite left behind: an old one may hold the
// only complete copy of the records after a failure, so it is never overwritten.
int createSibling(const std::string &base, std::string &path)
{
    for (int n = 1;; ++n) {
        path = n == 1 ? base + ".rewrite" : base + ".rewrite." + std::to_string(n);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || n >= 1000)
            failErrno(errno);
    }
}

void writeAll(int fd, const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failErrno(errno);
        }
        if (n == 0)
            throw EInOutError(kDiskFull);
        done += static_cast<std::size_t>(n);
    }
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // the copy is written and synced; only its name may be late
    ::fsync(fd);
    ::close(fd);
}

// Step 1: the full new content in a sibling, on the disk. Returns its path.
std::string writeCopy(const std::string &base, const char *data, std::size_t size)
{
    std::string path;
    const int fd = createSibling(base, path);
    try {
        writeAll(fd, data, size);
        if (::fsync(fd) != 0)
            failErrno(errno);
        if (::close(fd) != 0)
            failErrno(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    syncFolder(folderOf(path));
    return path;
}

} // namespace

ERewriteFailed::ERewriteFailed(int code, std::string copyPath)
    : EInOutError(code), copyPath_(std::move(copyPath)),
      message_(ioErrorText(code) + ". The complete new content is kept in " + copyPath_)
{
}

WholeFileRewrite::WholeFileRewrite(RecordFile &file) : file_(file)
{
    file_.lock(LockKind::Exclusive);
}

WholeFileRewrite::~WholeFileRewrite()
{
    if (file_.isOpen()) {
        try {
            file_.unlock();
        } catch (...) {
        }
    }
}

void WholeFileRewrite::rewrite(const void *records, std::size_t count, std::size_t unchangedBefore)
{
    const std::size_t size = file_.recordSize();
    const auto *data = static_cast<const char *>(records);
    // Any record that the file no longer holds is written again as well.
    const std::size_t have = static_cast<std::size_t>(file_.recordCount());
    if (unchangedBefore > count)
        unchangedBefore = count;
    if (unchangedBefore > have)
        unchangedBefore = have;

    const std::string copy = writeCopy(absolutePath(file_.name()), data, count * size);
    try {
        file_.seek(static_cast<std::int64_t>(unchangedBefore));
        if (observer()) {
            // Record by record, so that a test can stop the rewrite at any record.
            for (std::size_t i = unchangedBefore; i < count; ++i) {
                observer()(i);
                file_.write(data + i * size);
            }
        } else {
            file_.writeMany(data + unchangedBefore * size, count - unchangedBefore);
        }
        file_.seek(static_cast<std::int64_t>(count));
        file_.truncate();
        file_.sync();
    } catch (const EInOutError &e) {
        throw ERewriteFailed(e.code(), copy);
    }
    ::unlink(copy.c_str());
}

void rewriteWholeFile(RecordFile &file, const void *records, std::size_t count)
{
    WholeFileRewrite rewrite(file);
    rewrite.rewrite(records, count);
}

RewriteObserver setRewriteObserver(RewriteObserver o)
{
    RewriteObserver old = std::move(observer());
    observer() = std::move(o);
    return old;
}

} // namespace records
