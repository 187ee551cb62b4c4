// PageFolder: the files that a local page may read, opened so that what is
// checked is what is read.
//
// A page "<folder>/1.htm" may read itself and what lies below its pictures
// folder "<folder>/1_files/". The folder is opened once, when the page is
// asked for; each file is then opened below it one name at a time, none of
// them followed if it is a symbolic link, and only a regular file is handed
// out, as the open descriptor that was checked. A link swapped in between, a
// folder, a pipe or a device file is refused however fast it changes.
#pragma once

#include <QString>

namespace toolkit {

class PageFolder {
public:
    // The folder of the page at pagePath (its links followed: the folder is
    // where the page was asked for). A folder that cannot be opened serves nothing.
    explicit PageFolder(const QString &pagePath);
    ~PageFolder();
    PageFolder(const PageFolder &) = delete;
    PageFolder &operator=(const PageFolder &) = delete;

    enum class Status { Opened, NotFound, Refused, Failed };
    struct File {
        int fd = -1; // the caller owns it when Opened
        Status status = Status::Failed;
    };

    // The file at path, relative to the folder ("1.htm", "1_files/sub/a.png").
    File open(const QString &path) const;

    // Whether path names the page or a file below its pictures folder: one
    // name, or the pictures folder and names below it, none of them empty,
    // "." or "..".
    bool mayServe(const QString &path) const;

    QString pageName() const { return page_; }
    QString folderPath() const { return folderPath_; }

private:
    int folder_ = -1;
    QString folderPath_;
    QString page_;
    QString files_;
};

} // namespace toolkit
