#include "saferewrite.h"

#include "datafiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace records {
namespace {

std::string &spareFolder()
{
    static std::string folder;
    return folder;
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

std::string baseNameOf(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string hex16(std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        out[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return out;
}

std::uint64_t fnv1a(const std::string &text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

CopyNames namesFor(const std::string &completePath)
{
    return {completePath, completePath + ".part"};
}

[[noreturn]] void failErrno(int err)
{
    throw EInOutError(ioCodeFromErrno(err));
}

bool refusesNewFiles(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == EEXIST;
}

// Makes the folder and the folders above it that are missing, private to the user.
void makeFolders(const std::string &folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            failErrno(errno);
    }
}

// Opens a new, empty partial copy; whatever stood under its name is an earlier
// partial copy, which never holds all records. Returns -1 with errno on failure.
int createPartial(const std::string &partial)
{
    ::unlink(partial.c_str());
    return ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

void writeAll(int fd, const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failErrno(done > 0 ? ENOSPC : errno);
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

// Step 1: the full new content in a complete copy, on the disk. Returns its path.
std::string writeCopy(const std::string &file, const char *data, std::size_t size)
{
    CopyNames names = copyNamesBeside(file);
    int fd = createPartial(names.partial);
    if (fd < 0 && refusesNewFiles(errno) && !spareFolder().empty()) {
        const int refused = errno;
        names = copyNamesInSpareFolder(file);
        try {
            makeFolders(spareFolder());
        } catch (const EInOutError &) {
            failErrno(refused);
        }
        fd = createPartial(names.partial);
    }
    if (fd < 0)
        failErrno(errno);
    try {
        writeAll(fd, data, size);
        if (::fsync(fd) != 0)
            failErrno(errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0)
            failErrno(errno);
        if (::rename(names.partial.c_str(), names.complete.c_str()) != 0)
            failErrno(errno);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(names.partial.c_str());
        throw;
    }
    syncFolder(folderOf(names.complete));
    return names.complete;
}

void removeCompleteCopies(const std::string &file)
{
    ::unlink(copyNamesBeside(file).complete.c_str());
    const CopyNames spare = copyNamesInSpareFolder(file);
    if (!spare.complete.empty())
        ::unlink(spare.complete.c_str());
}

std::vector<char> readWholeRecords(const std::string &path, std::size_t recordSize)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failErrno(errno);
    std::vector<char> out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            failErrno(err);
        }
        if (n == 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    out.resize(out.size() / recordSize * recordSize);
    return out;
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

    const std::string file = absolutePath(file_.name());
    const std::string copy = writeCopy(file, data, count * size);
    try {
        file_.reserve(static_cast<std::int64_t>(count));
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
    try {
        file_.seek(static_cast<std::int64_t>(unchangedBefore));
        file_.writeMany(data + unchangedBefore * size, count - unchangedBefore);
        file_.truncate();
        file_.sync();
    } catch (const EInOutError &e) {
        throw ERewriteFailed(e.code(), copy);
    }
    // The file is whole: any copy of an earlier rewrite is older than it.
    removeCompleteCopies(file);
}

void rewriteWholeFile(RecordFile &file, const void *records, std::size_t count)
{
    WholeFileRewrite rewrite(file);
    rewrite.rewrite(records, count);
}

void setSpareCopyFolder(const std::string &folder)
{
    spareFolder() = folder;
    while (spareFolder().size() > 1 && spareFolder().back() == '/')
        spareFolder().pop_back();
}

CopyNames copyNamesBeside(const std::string &path)
{
    return namesFor(absolutePath(path) + ".rewrite");
}

CopyNames copyNamesInSpareFolder(const std::string &path)
{
    if (spareFolder().empty())
        return {};
    const std::string file = absolutePath(path);
    return namesFor(spareFolder() + "/" + baseNameOf(file) + "." + hex16(fnv1a(file)) + ".rewrite");
}

LeftoverCopy findLeftoverCopy(RecordFile &file)
{
    FileLock lock(file, LockKind::Exclusive);
    LeftoverCopy found;
    for (const CopyNames &names : {copyNamesBeside(file.name()), copyNamesInSpareFolder(file.name())}) {
        if (names.complete.empty())
            continue;
        ::unlink(names.partial.c_str());
        struct stat st {};
        if (found.path.empty() && ::stat(names.complete.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found.path = names.complete;
            found.records = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(file.recordSize());
        }
    }
    return found;
}

void restoreLeftoverCopy(RecordFile &file, const std::string &copyPath)
{
    WholeFileRewrite rewrite(file);
    const std::vector<char> content = readWholeRecords(copyPath, file.recordSize());
    rewrite.rewrite(content.data(), content.size() / file.recordSize());
    ::unlink(copyPath.c_str());
}

void ignoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace records
