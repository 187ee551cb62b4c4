#include "screenshots.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace labtest {

bool saveScreenshot(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    return !image.isNull() && file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

ScreenshotFolder::ScreenshotFolder(const QString &path) : target_(QDir::cleanPath(path))
{
    const QFileInfo target(target_);
    if (!QDir().mkpath(target.absolutePath()))
        return;
    dir_ = std::make_unique<QTemporaryDir>(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                           + QStringLiteral("-XXXXXX"));
}

ScreenshotFolder::~ScreenshotFolder()
{
    if (!published_)
        publish();
}

bool ScreenshotFolder::publish()
{
    if (!isValid() || published_)
        return published_;
    const QByteArray from = QFile::encodeName(dir_->path()), to = QFile::encodeName(target_);
    // The private folder is readable as any build output is.
    QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Another run may publish between two of these steps: each step either
    // holds or says that it met the other run's folder, and is tried again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (std::rename(from.constData(), to.constData()) == 0) {
            published_ = true; // nothing was there, or an empty folder
            return true;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            return false;
        // The two folders swapped in one step: the old one is now the private
        // one, which QTemporaryDir removes.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            published_ = true;
            return true;
        }
        if (errno == ENOENT)
            continue; // the folder there went meanwhile
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // No swap on this file system: the old folder is put aside first.
        QTemporaryDir aside(target_ + QStringLiteral(".old-XXXXXX"));
        if (!aside.isValid())
            return false;
        if (std::rename(to.constData(), QFile::encodeName(aside.path()).constData()) != 0 && errno != ENOENT)
            return false;
        if (std::rename(from.constData(), to.constData()) == 0) {
            published_ = true;
            return true;
        }
    }
    return false;
}

} // namespace labtest
