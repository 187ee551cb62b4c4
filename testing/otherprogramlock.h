// A lock on a data file held by another program, as the tests need it: a child
// process opens the file, takes the lock on the whole file (the same kind of
// lock records/RecordFile takes) and keeps it until release() or the end of the
// object's life.
#pragma once

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace labtest {

class OtherProgramLock {
public:
    explicit OtherProgramLock(const QString &path, bool exclusive = true)
    {
        const QByteArray name = QFile::encodeName(path);
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after a fork of a threaded process.
            ::close(toChild[1]);
            ::close(fromChild[0]);
            char ok = '0';
            const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            struct flock fl {};
            fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
            fl.l_whence = SEEK_SET;
            if (fd >= 0 && ::fcntl(fd, F_OFD_SETLKW, &fl) == 0)
                ok = '1';
            (void)!::write(fromChild[1], &ok, 1);
            char c;
            while (::read(toChild[0], &c, 1) < 0) {
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        release_ = toChild[1];
        char ok = '0';
        if (pid_ > 0)
            held_ = ::read(fromChild[0], &ok, 1) == 1 && ok == '1';
        ::close(fromChild[0]);
    }
    ~OtherProgramLock() { release(); }
    OtherProgramLock(const OtherProgramLock &) = delete;
    OtherProgramLock &operator=(const OtherProgramLock &) = delete;

    bool held() const { return held_; }

    // Ends the child, and with it the lock; returns when the lock is gone.
    void release()
    {
        if (release_ >= 0) {
            ::close(release_);
            release_ = -1;
        }
        if (pid_ > 0) {
            int status;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        held_ = false;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

} // namespace labtest
