// Helpers that the tests of every folder share: a fresh temporary current
// folder per test, read-only files that hold also for root, and raw file bytes.
#pragma once

#include "records/records.h"

#include <QByteArray>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace labtest {

// Makes a fresh temporary folder the current folder; puts the old one back.
class ScopedLabFolder {
public:
    ScopedLabFolder() : old_(QDir::currentPath()), dir_(std::make_unique<QTemporaryDir>())
    {
        QDir::setCurrent(dir_->path());
    }
    ~ScopedLabFolder() { QDir::setCurrent(old_); }
    QString path() const { return dir_->path(); }
    QString file(const QString &name) const { return dir_->filePath(name); }

private:
    QString old_;
    std::unique_ptr<QTemporaryDir> dir_;
};

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

template <typename Rec>
QByteArray bytesOf(const Rec &rec)
{
    return QByteArray(reinterpret_cast<const char *>(&rec), sizeof(Rec));
}

// A file that no one may open for writing: mode 0444, and for root (who ignores
// the mode) the immutable flag as well. setReadOnly(path, false) undoes both.
inline bool setReadOnly(const QString &path, bool readOnly)
{
    const QByteArray p = QFile::encodeName(path);
    auto immutable = [&](bool on) {
        const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    };
    if (readOnly)
        return ::chmod(p.constData(), 0444) == 0 && (::geteuid() != 0 || immutable(true));
    if (::geteuid() == 0)
        immutable(false);
    return ::chmod(p.constData(), 0644) == 0;
}

// Puts in place of a data file at `path` what a test names: "fifo", "folder",
// "link to <target>", or "records <n>" (with "+<bytes>": and a partial record
// of that many bytes), a sparse file of n records of `recordSize` bytes that
// takes no room on the disk.
inline bool plantFile(const QString &path, const QString &kind, int recordSize = 1)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (kind.startsWith(QLatin1String("link to "))) {
        // A device that something on the machine has replaced by a file would
        // be written: refuse the set-up rather than that.
        const QString target = kind.mid(8);
        struct stat st {};
        if (target.startsWith(QLatin1String("/dev/"))
            && (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISCHR(st.st_mode)))
            return false;
        return QFile::link(target, path);
    }
    if (!kind.startsWith(QLatin1String("records ")))
        return false;
    const QStringList n = kind.mid(8).split(QLatin1Char('+'));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && f.resize(n[0].toLongLong() * recordSize + n.value(1).toLongLong());
}

// What stands at a path, as far as a test can see that nothing touched it:
// link or not, its kind, its size and its time of change (a link's target's).
inline QString entryState(const QString &path)
{
    const QFileInfo i(path);
    return QStringLiteral("link %1, file %2, folder %3, %4 bytes, changed %5")
        .arg(i.isSymLink())
        .arg(i.isFile())
        .arg(i.isDir())
        .arg(i.size())
        .arg(i.lastModified().toMSecsSinceEpoch());
}

// A journal record with this name and code and the new-record values, whose
// bytes behind the texts hold `fill`, so that a test sees which version of a
// record each byte came from.
inline records::TStudentRec student(const char *fio, const char *shifr, unsigned char fill = 0xA5)
{
    records::TStudentRec r;
    std::memset(&r, fill, sizeof r);
    r.FIO.setText(fio);
    r.Shifr.setText(shifr);
    records::setNewStudentValues(r);
    return r;
}

} // namespace labtest
