// Other programs as processes of their own, for the tests of what one program
// leaves to the next: a child process that does one step (as the unprivileged
// user nobody when asked), and a rewrite that stops for real in the middle,
// killed or cut off by a file-size limit at the moment its complete copy stands
// (a fanotify gate, diskfaults.h, holds the rewrite at its sync of the copy's
// folder, just before it writes the file in place). Both need root; where the
// system refuses the gate, the text returned says why.
#pragma once

#include "diskfaults.h"

#include <QFileInfo>
#include <QString>

#include <atomic>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace labtest {

constexpr uid_t kNobody = 65534;

namespace detail {

inline bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Nobody for every file access (which drops root's power over files), while
// the ids stay root's, so that the test may still set the child's limits.
inline bool actOnFilesAsNobody()
{
    if (::setgroups(0, nullptr) != 0)
        return false;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    return int(::setfsuid(-1)) == int(kNobody);
}

inline int statusOf(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace detail

// Runs `work` in a child process, as nobody when asked, and returns how the
// child ended: the value `work` returned (0 to 127), 100 when it could not
// become nobody, 128 plus the signal that ended it.
inline int runInChild(const std::function<int()> &work, bool asNobody = false)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (asNobody && !detail::becomeNobody())
            ::_exit(100);
        ::_exit(work() & 0x7F);
    }
    return child < 0 ? -1 : detail::statusOf(child);
}

struct Interruption {
    QString refused; // why the system refused the gate (the test cannot run here)
    QString error;   // what went otherwise than planned
    bool ok() const { return refused.isEmpty() && error.isEmpty(); }
};

// Runs `rewrite` in a child process (acting on files as nobody when asked) and stops it when it
// opens the folder `copyFolder` itself, which a rewrite does once its complete
// copy stands there: killed at once when `keptBytes` is negative, else held to
// a file-size limit of keptBytes, so that its in-place write ends after that
// many bytes of the file, by the limit's signal.
inline Interruption interruptRewrite(const QString &copyFolder, qint64 keptBytes, const std::function<void()> &rewrite,
                                     bool asNobody = false)
{
    std::atomic<pid_t> child{-1};
    std::atomic<bool> stopped{false};
    std::atomic<int> limitRefused{0};
    const QString folder = QFileInfo(copyFolder).canonicalFilePath();
    OpenGate gate({folder}, folder, [&](const QString &opened, pid_t opener) {
        if (opener != child || opened != folder || stopped)
            return;
        stopped = true; // before the child can end: the test waits for nothing else
        if (keptBytes < 0) {
            ::kill(opener, SIGKILL);
        } else {
            const struct rlimit limit {rlim_t(keptBytes), rlim_t(keptBytes)};
            if (::prlimit(opener, RLIMIT_FSIZE, &limit, nullptr) != 0)
                limitRefused = errno;
        }
    }, true);
    if (!gate.ok())
        return {gate.error(), QString()};
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0)
        return {QString(), QStringLiteral("no pipe")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        char c;
        while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
        }
        if (asNobody && !detail::actOnFilesAsNobody())
            ::_exit(100);
        // The limit's signal ends the child as it would any program, without a core file.
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, SIG_DFL);
        sigset_t xfsz;
        sigemptyset(&xfsz);
        sigaddset(&xfsz, SIGXFSZ);
        ::sigprocmask(SIG_UNBLOCK, &xfsz, nullptr);
        rewrite();
        ::_exit(0);
    }
    child = pid;
    (void)!::write(go[1], "g", 1);
    ::close(go[0]);
    ::close(go[1]);
    if (pid < 0)
        return {QString(), QStringLiteral("no child process")};
    const int status = detail::statusOf(pid);
    if (!stopped)
        return {QString(), QStringLiteral("the rewrite never reached its in-place write (status %1)").arg(status)};
    if (limitRefused)
        return {QString(), QStringLiteral("the file-size limit was refused: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(limitRefused)))};
    const int expected = 128 + (keptBytes < 0 ? SIGKILL : SIGXFSZ);
    if (status != expected)
        return {QString(), QStringLiteral("the rewrite ended with status %1, not %2").arg(status).arg(expected)};
    return {};
}

} // namespace labtest
