#include "pagefolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {

namespace {

PageFolder::Status statusOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return PageFolder::Status::NotFound;
    case ELOOP: // a symbolic link
    case EACCES:
    case EPERM:
        return PageFolder::Status::Refused;
    default:
        return PageFolder::Status::Failed;
    }
}

} // namespace

PageFolder::PageFolder(const QString &pagePath)
{
    const QFileInfo page(pagePath);
    page_ = page.fileName();
    files_ = page.completeBaseName() + QStringLiteral("_files");
    const QString folder = page.absolutePath();
    folderPath_ = QFileInfo(folder).canonicalFilePath();
    if (folderPath_.isEmpty())
        folderPath_ = folder;
    folder_ = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

PageFolder::~PageFolder()
{
    if (folder_ >= 0)
        ::close(folder_);
}

bool PageFolder::mayServe(const QString &path) const
{
    const QStringList names = path.split(QLatin1Char('/'));
    for (const QString &name : names)
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
            return false;
    return names.size() == 1 ? names.front() == page_ : names.front() == files_;
}

PageFolder::File PageFolder::open(const QString &path) const
{
    if (!mayServe(path))
        return {-1, Status::Refused};
    if (folder_ < 0)
        return {-1, Status::NotFound};
    // One name at a time below the folder, none of them followed as a link;
    // the file itself without waiting for a writer of a pipe, and taking no
    // terminal.
    const QStringList names = path.split(QLatin1Char('/'));
    int fd = folder_;
    for (int i = 0; i < names.size(); ++i) {
        const int how = i + 1 < names.size() ? O_PATH | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY;
        const int next = ::openat(fd, QFile::encodeName(names[i]).constData(), how | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        if (fd != folder_)
            ::close(fd);
        if (next < 0)
            return {-1, statusOf(error)};
        fd = next;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {-1, Status::Refused};
    }
    // A regular file reads alike either way; the engine gets a plain descriptor.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, Status::Opened};
}

} // namespace toolkit
