// Faults of the disk, made for real, for the tests of the rewrites and of the
// reads: a small tmpfs that a test fills up; a gate that holds each open of
// chosen files in a folder (a fanotify permission event) while the test acts,
// so that a program is held inside its very write path with no hook in it; and
// reads of a file refused as a failing disk refuses them. All need root; where
// the system refuses them, ok() is false and error() says why.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace labtest {

// A tmpfs of the given size mounted on a fresh temporary folder.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes)
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        ok_ = dir_.isValid()
              && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!ok_)
            error_ = QStringLiteral("mounting a %1 KB tmpfs was refused: %2")
                         .arg(kilobytes)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        if (ok_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

    qint64 freeBytes() const
    {
        struct statvfs st {};
        ::statvfs(QFile::encodeName(path()).constData(), &st);
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }
    // Takes all room but `bytes` (whole pages) with a filler file.
    bool leaveFree(qint64 bytes)
    {
        const qint64 take = freeBytes() - bytes;
        if (take < 0)
            return false;
        const int fd = ::open(QFile::encodeName(file(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && (take == 0 || ::posix_fallocate(fd, 0, take) == 0);
        if (fd >= 0)
            ::close(fd);
        return ok && freeBytes() == bytes;
    }
    void removeFiller() { QFile::remove(file(QStringLiteral("filler"))); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
    QString error_;
};

// A fanotify permission gate on the files of some folders: each open
// (Access::Open) or each read (Access::Read) of a file there whose name ends
// with `suffix` waits until decide(its path, the caller's pid) returns, and
// goes on when it returns true; false refuses it, and the caller's system call
// fails with EPERM. Every other access there goes on at once. decide runs on
// the gate's own thread and must touch no file in those folders (that access
// would wait for the gate itself). With `folderOpens`, the accesses of the
// folders themselves (a listing, a sync of the folder) are held and matched too.
class AccessGate {
public:
    enum class Access { Open, Read };

    AccessGate(const QStringList &folders, Access access, const QString &suffix,
               std::function<bool(const QString &, pid_t)> decide, bool folderOpens = false)
        : mask_(access == Access::Open ? FAN_OPEN_PERM : FAN_ACCESS_PERM), suffix_(suffix), decide_(std::move(decide))
    {
        fan_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        if (fan_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            error_ = QStringLiteral("fanotify was refused: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        for (const QString &folder : folders) {
            const std::uint64_t mask = mask_ | FAN_EVENT_ON_CHILD | (folderOpens ? FAN_ONDIR : 0);
            if (::fanotify_mark(fan_, FAN_MARK_ADD, mask, AT_FDCWD,
                                QFile::encodeName(folder).constData())
                != 0) {
                error_ = QStringLiteral("fanotify refused to watch %1: %2")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
        }
        thread_ = std::thread([this] { run(); });
    }
    ~AccessGate()
    {
        if (thread_.joinable()) {
            const char stop = 's';
            (void)::write(stop_[1], &stop, 1);
            thread_.join();
        }
        for (int fd : {fan_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    AccessGate(const AccessGate &) = delete;
    AccessGate &operator=(const AccessGate &) = delete;

    bool ok() const { return thread_.joinable(); }
    QString error() const { return error_; }

private:
    void run()
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{fan_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            const ssize_t n = ::read(fan_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0)
                    continue;
                char path[4096];
                const ssize_t len = ::readlink(("/proc/self/fd/" + std::to_string(event->fd)).c_str(), path,
                                               sizeof path - 1);
                const QString accessed = QFile::decodeName(QByteArray(path, len > 0 ? int(len) : 0));
                bool allow = true;
                if ((event->mask & mask_) && accessed.endsWith(suffix_))
                    allow = decide_(accessed, event->pid);
                const fanotify_response answer{event->fd, __u32(allow ? FAN_ALLOW : FAN_DENY)};
                (void)::write(fan_, &answer, sizeof answer);
                ::close(event->fd);
            }
        }
    }

    std::uint64_t mask_;
    QString suffix_;
    std::function<bool(const QString &, pid_t)> decide_;
    int fan_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    QString error_;
};

// Holds every open of a file in the given folders whose name ends with
// `suffix` until onOpen(its path, the opener's pid) returns; every other open there goes on at
// once. onOpen runs on the gate's own thread and must open nothing in those
// folders (that open would wait for the gate itself).
class OpenGate : public AccessGate {
public:
    OpenGate(const QStringList &folders, const QString &suffix, std::function<void(const QString &, pid_t)> onOpen,
             bool folderOpens = false)
        : AccessGate(
              folders, Access::Open, suffix,
              [onOpen = std::move(onOpen)](const QString &path, pid_t pid) {
                  onOpen(path, pid);
                  return true;
              },
              folderOpens)
    {
    }
};

// Every read of the file `name` in `folder` fails with EPERM ("File access
// denied") while the fault is on: a read error of the disk, made for real.
// Only opens made after the fault's making are seen: the system decides at
// the open of a file whether its reads are reported.
class ReadFault {
public:
    ReadFault(const QString &folder, const QString &name)
        : gate_({folder}, AccessGate::Access::Read, QLatin1Char('/') + name, [this](const QString &, pid_t) {
              return !on_.load();
          })
    {
    }
    bool ok() const { return gate_.ok(); }
    QString error() const { return gate_.error(); }
    void setOn(bool on) { on_ = on; }

private:
    std::atomic<bool> on_{false};
    AccessGate gate_;
};

} // namespace labtest
