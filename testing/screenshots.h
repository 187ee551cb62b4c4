// Screenshots that the tests leave in the build folder for a person to look
// at. Two runs of one test at once never write into one file or one folder:
// a screenshot is written under a name of its own and then renamed into
// place, so that the file a person opens is always one whole picture; and a
// folder of them is filled in private and then put in place of the folder
// that a previous run left, so that it always holds one whole run.
#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace labtest {

// Saves `image` as PNG at `path`, replacing what is there in one step.
bool saveScreenshot(const QImage &image, const QString &path);

class ScreenshotFolder {
public:
    // A private folder beside `path` (hidden, of a name of its own); `path`
    // itself is touched only by publish().
    explicit ScreenshotFolder(const QString &path);
    ~ScreenshotFolder(); // publishes, unless done already
    ScreenshotFolder(const ScreenshotFolder &) = delete;
    ScreenshotFolder &operator=(const ScreenshotFolder &) = delete;

    bool isValid() const { return dir_ && dir_->isValid(); }
    // Where this run writes.
    QString path() const { return dir_ ? dir_->path() : QString(); }
    QString filePath(const QString &name) const { return dir_ ? dir_->filePath(name) : QString(); }
    // Puts this run's folder at `path`, and removes the folder that was there.
    bool publish();

private:
    QString target_;
    std::unique_ptr<QTemporaryDir> dir_;
    bool published_ = false;
};

} // namespace labtest
