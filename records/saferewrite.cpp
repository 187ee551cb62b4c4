#include "saferewrite.h"

#include "datafiles.h"
#include "journalmerge.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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
// partial copy, which never holds all records. It gets the file's permissions
// (and its owner's write), so that whoever may write the file may also mark
// the copy spent. Returns -1 with errno on failure.
int createPartial(const std::string &partial, unsigned fileMode)
{
    ::unlink(partial.c_str());
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, static_cast<mode_t>((fileMode & 0666) | 0600));
    return fd;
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

// The mark at the end of a copy, 64 bytes, little-endian:
//   0  "LabCopy1"
//   8  record size (4), flags (4: 1 = the replaced records and the origins
//      follow the new records)
//   16 device and inode of the file (8 + 8)
//   32 new records (8), length in bytes of the file the rewrite replaced (8)
//   48 checksum of every byte in front of it (8)
//   56 state: 'L' live, 'S' spent; then 7 zero bytes
// The state is outside the checksum, so that marking a copy spent is one byte.
constexpr char kMagic[8] = {'L', 'a', 'b', 'C', 'o', 'p', 'y', '1'};
constexpr std::size_t kMarkSize = 64;
constexpr std::size_t kStateAt = 56;
constexpr char kLive = 'L';
constexpr char kSpent = 'S';
constexpr std::uint32_t kHasReplaced = 1;

struct CopyMark {
    std::uint32_t recordSize = 0;
    std::uint32_t flags = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t records = 0;
    std::uint64_t replacedBytes = 0;
    std::uint64_t checksum = 0;
    char state = 0;

    std::uint64_t replacedRecords() const { return recordSize ? replacedBytes / recordSize : 0; }
    // Whether the copy's body (the bytes in front of its mark) holds exactly
    // what the mark says, counted without overflow.
    bool fills(std::uint64_t body) const
    {
        const auto take = [&body](std::uint64_t count, std::uint64_t each) {
            if (each == 0 || count > body / each)
                return false;
            body -= count * each;
            return true;
        };
        if (!take(records, recordSize))
            return false;
        if ((flags & kHasReplaced) && !(take(replacedRecords(), recordSize) && take(records, 8)))
            return false;
        return body == 0;
    }
};

void put64(char *at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i, v >>= 8)
        at[i] = static_cast<char>(v & 0xFF);
}

std::uint64_t get64(const char *at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}

// A checksum of the copy's body, eight bytes at a time, the same however the
// bytes come in: it tells a copy that was damaged or cut after it was made, not
// a forger.
class Checksum {
public:
    void add(const char *data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            pending_[filled_++] = data[i];
            if (filled_ == 8) {
                mixPending();
                // Whole words straight from the data while they last.
                for (; i + 8 < size; i += 8) {
                    std::memcpy(pending_, data + i + 1, 8);
                    mixPending();
                }
            }
        }
    }
    std::uint64_t value() const
    {
        std::uint64_t h = h_;
        if (filled_ > 0) {
            std::uint64_t w = 0;
            std::memcpy(&w, pending_, filled_);
            h = mix(h, w ^ (std::uint64_t(filled_) << 56));
        }
        return h ^ (h >> 29);
    }

private:
    static std::uint64_t mix(std::uint64_t h, std::uint64_t w)
    {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);
    }
    void mixPending()
    {
        std::uint64_t w;
        std::memcpy(&w, pending_, 8);
        h_ = mix(h_, w);
        filled_ = 0;
    }
    std::uint64_t h_ = 0x6A09E667F3BCC908ull;
    char pending_[8] = {};
    std::size_t filled_ = 0;
};

std::string markBytes(const CopyMark &m)
{
    std::string out(kMarkSize, '\0');
    std::memcpy(&out[0], kMagic, 8);
    put64(&out[8], std::uint64_t(m.recordSize) | (std::uint64_t(m.flags) << 32));
    put64(&out[16], m.device);
    put64(&out[24], m.inode);
    put64(&out[32], m.records);
    put64(&out[40], m.replacedBytes);
    put64(&out[48], m.checksum);
    out[kStateAt] = m.state;
    return out;
}

bool parseMark(const char *bytes, CopyMark &m)
{
    if (std::memcmp(bytes, kMagic, 8) != 0)
        return false;
    const std::uint64_t sizes = get64(bytes + 8);
    m.recordSize = static_cast<std::uint32_t>(sizes & 0xFFFFFFFFu);
    m.flags = static_cast<std::uint32_t>(sizes >> 32);
    m.device = get64(bytes + 16);
    m.inode = get64(bytes + 24);
    m.records = get64(bytes + 32);
    m.replacedBytes = get64(bytes + 40);
    m.checksum = get64(bytes + 48);
    m.state = bytes[kStateAt];
    return m.recordSize > 0 && (m.state == kLive || m.state == kSpent);
}

// Step 1: the full new content in a complete copy, on the disk, with its mark.
// `replaced` goes into a copy in the spare folder only. Returns its path.
std::string writeCopy(const std::string &file, const FileStatus &status, std::size_t recordSize,
                      const char *data, std::size_t count, const ReplacedRecords *replaced)
{
    CopyNames names = copyNamesBeside(file);
    bool spare = false;
    int fd = createPartial(names.partial, status.mode);
    if (fd < 0 && refusesNewFiles(errno) && !spareFolder().empty()) {
        const int refused = errno;
        names = copyNamesInSpareFolder(file);
        spare = true;
        try {
            makeFolders(spareFolder());
        } catch (const EInOutError &) {
            failErrno(refused);
        }
        fd = createPartial(names.partial, status.mode);
    }
    if (fd < 0)
        failErrno(errno);
    try {
        CopyMark mark;
        mark.recordSize = static_cast<std::uint32_t>(recordSize);
        mark.device = status.device;
        mark.inode = status.inode;
        mark.records = count;
        mark.replacedBytes = static_cast<std::uint64_t>(status.bytes);
        mark.state = kLive;
        Checksum sum;
        writeAll(fd, data, count * recordSize);
        sum.add(data, count * recordSize);
        if (spare && replaced && replaced->origin) {
            // The replaced records are the file's whole records as the rewrite read them.
            mark.flags |= kHasReplaced;
            mark.replacedBytes = replaced->count * recordSize;
            const auto *old = static_cast<const char *>(replaced->records);
            writeAll(fd, old, replaced->count * recordSize);
            sum.add(old, replaced->count * recordSize);
            std::string origins(count * 8, '\0');
            for (std::size_t i = 0; i < count; ++i)
                put64(&origins[i * 8], static_cast<std::uint64_t>(replaced->origin[i]));
            writeAll(fd, origins.data(), origins.size());
            sum.add(origins.data(), origins.size());
        }
        mark.checksum = sum.value();
        const std::string tail = markBytes(mark);
        writeAll(fd, tail.data(), tail.size());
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

// A complete copy opened to be looked at: its mark, and the copy kept open for
// reading its body or marking it spent.
class CopyFile {
public:
    explicit CopyFile(const std::string &path) : path_(path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        else
            writable_ = fd_ >= 0;
        openError_ = fd_ < 0 ? errno : 0;
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return;
        size_ = static_cast<std::uint64_t>(st.st_size);
        char tail[kMarkSize];
        marked_ = size_ >= kMarkSize && preadAll(tail, kMarkSize, size_ - kMarkSize) && parseMark(tail, mark_)
                  && mark_.fills(size_ - kMarkSize);
    }
    ~CopyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CopyFile(const CopyFile &) = delete;
    CopyFile &operator=(const CopyFile &) = delete;

    bool exists() const { return fd_ >= 0; }
    int openError() const { return openError_; }
    bool marked() const { return marked_; }
    const CopyMark &mark() const { return mark_; }
    const std::string &path() const { return path_; }

    // Reads the body; false when it cannot, or its checksum fails.
    bool readBody(std::vector<char> &body)
    {
        body.resize(static_cast<std::size_t>(size_ - kMarkSize));
        if (!preadAll(body.data(), body.size(), 0))
            return false;
        Checksum sum;
        sum.add(body.data(), body.size());
        return sum.value() == mark_.checksum;
    }

    // Removed, or where its folder keeps it, marked spent. Else it would
    // apply again after the next write: the error names it.
    void retire()
    {
        if (::unlink(path_.c_str()) == 0)
            return;
        const int refused = errno;
        const char spent = kSpent;
        if (writable_ && ::pwrite(fd_, &spent, 1, static_cast<off_t>(size_ - kMarkSize + kStateAt)) == 1
            && ::fsync(fd_) == 0) {
            mark_.state = kSpent;
            return;
        }
        throw ERewriteFailed(ioCodeFromErrno(refused), path_);
    }

private:
    bool preadAll(char *out, std::size_t n, std::uint64_t at) const
    {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(at + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }

    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    bool writable_ = false;
    std::uint64_t size_ = 0;
    bool marked_ = false;
    CopyMark mark_;
};

// Whether a marked, live copy still applies to the open file: made for this
// very file, and (for a copy beside it, which every program completes before
// it writes) the file at a length that only the rewrite can have left.
bool appliesTo(const CopyMark &mark, const FileStatus &status, std::size_t recordSize, bool beside)
{
    if (mark.state != kLive || mark.recordSize != recordSize || mark.device != status.device
        || mark.inode != status.inode)
        return false;
    if (!beside)
        return true; // Zentrav does not see it, and may have appended meanwhile
    const std::uint64_t now = static_cast<std::uint64_t>(status.bytes);
    const std::uint64_t before = mark.replacedBytes;
    const std::uint64_t after = mark.records * recordSize;
    return now == before || now == after || now == std::max(before, after);
}

// Step 3 of a rewrite: the records from `from` on written over the file in
// place, the file cut behind the last one, and all of it forced onto the disk.
void writeInPlace(RecordFile &file, const char *data, std::size_t count, std::size_t from)
{
    file.seek(static_cast<std::int64_t>(from));
    file.writeMany(data + from * file.recordSize(), count - from);
    file.truncate();
    file.sync();
}

// Completes the interrupted rewrite that `copy` belongs to (under the exclusive
// lock), then retires the copy. A copy whose body fails its checksum is left
// alone.
void completeFrom(RecordFile &file, CopyFile &copy)
{
    std::vector<char> body;
    if (!copy.readBody(body))
        return;
    const CopyMark &mark = copy.mark();
    const std::size_t size = file.recordSize();
    const std::size_t count = static_cast<std::size_t>(mark.records);
    const std::int64_t at = file.position();
    if ((mark.flags & kHasReplaced) && size == sizeof(TStudentRec)) {
        // A journal save that Zentrav could not see: merged with what the file holds now.
        const auto *recs = reinterpret_cast<const TStudentRec *>(body.data());
        const std::size_t replacedCount = static_cast<std::size_t>(mark.replacedRecords());
        std::vector<TStudentRec> saved(recs, recs + count);
        std::vector<TStudentRec> replaced(recs + count, recs + count + replacedCount);
        std::vector<std::int64_t> origin(count);
        const char *origins = body.data() + (count + replacedCount) * size;
        for (std::size_t i = 0; i < count; ++i)
            origin[i] = static_cast<std::int64_t>(get64(origins + i * 8));
        std::vector<TStudentRec> now(static_cast<std::size_t>(file.recordCount()));
        file.seek(0);
        if (!now.empty())
            now.resize(file.readMany(now.data(), now.size()));
        const std::vector<TStudentRec> merged = mergeInterruptedSave(replaced, saved, origin, now);
        // The copy stays live until this is in place: stopped again, the
        // next completion merges again with what it finds.
        file.reserve(static_cast<std::int64_t>(merged.size()));
        writeInPlace(file, reinterpret_cast<const char *>(merged.data()), merged.size(), 0);
    } else {
        file.reserve(static_cast<std::int64_t>(count));
        writeInPlace(file, body.data(), count, 0);
    }
    copy.retire();
    file.seek(at);
}

// After a rewrite went through: its own copy is retired (removed, or marked
// spent where its folder keeps it), the other name's older copy removed.
void removeCompleteCopies(const std::string &file, const std::string &own)
{
    for (const std::string &name : {copyNamesBeside(file).complete, copyNamesInSpareFolder(file).complete}) {
        if (name.empty())
            continue;
        if (name == own) {
            CopyFile copy(name);
            if (copy.exists())
                copy.retire();
        } else {
            ::unlink(name.c_str());
        }
    }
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

void WholeFileRewrite::rewrite(const void *records, std::size_t count, std::size_t unchangedBefore,
                               const ReplacedRecords *replaced)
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
    const std::string copy = writeCopy(file, file_.status(), size, data, count, replaced);
    try {
        file_.reserve(static_cast<std::int64_t>(count));
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
    try {
        writeInPlace(file_, data, count, unchangedBefore);
    } catch (const EInOutError &e) {
        throw ERewriteFailed(e.code(), copy);
    }
    // The file is whole: any copy of an earlier rewrite is older than it.
    removeCompleteCopies(file, copy);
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
        if (!found.path.empty())
            continue;
        const CopyFile copy(names.complete);
        if (copy.exists() && !copy.marked()) {
            struct stat st {};
            ::stat(names.complete.c_str(), &st);
            found.path = names.complete;
            found.records = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(file.recordSize());
        }
    }
    return found;
}

void restoreLeftoverCopy(RecordFile &file, const std::string &copyPath)
{
    WholeFileRewrite rewrite(file);
    std::vector<char> content = readWholeRecords(copyPath, file.recordSize());
    const CopyFile copy(copyPath);
    if (copy.marked())
        content.resize(static_cast<std::size_t>(copy.mark().records) * file.recordSize());
    rewrite.rewrite(content.data(), content.size() / file.recordSize());
    ::unlink(copyPath.c_str());
}

bool completeInterruptedRewrite(RecordFile &file, LockKind held)
{
    for (const bool beside : {true, false}) {
        // The name beside the file as the file's own name gives it: the same
        // file as copyNamesBeside's, without asking for the current folder.
        const std::string name = beside ? file.name() + ".rewrite" : copyNamesInSpareFolder(file.name()).complete;
        struct stat st {};
        if (name.empty() || ::stat(name.c_str(), &st) != 0)
            continue; // nearly always: no copy at all
        CopyFile copy(name);
        if (!copy.exists() && (copy.openError() == EACCES || copy.openError() == EPERM))
            throw ERewriteFailed(kAccessDenied, name); // a copy that cannot be checked may still apply
        if (!copy.marked())
            continue;
        if (copy.mark().state == kSpent) {
            ::unlink(name.c_str()); // can never apply; where it cannot go, it stays spent
            continue;
        }
        if (!appliesTo(copy.mark(), file.status(), file.recordSize(), beside))
            continue;
        if (held != LockKind::Exclusive)
            return false;
        completeFrom(file, copy);
    }
    return true;
}

void ignoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace records
