#include "privatecups.h"

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace systemtest {
namespace {

// A loopback port that nothing listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The zeroed sin_port is 0, so bind picks a free port and getsockname reads back which one; 0
    // is returned on any failure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

} // namespace

PrivateCups::~PrivateCups()
{
    if (server_.isEmpty())
        return;
    QProcess stop;
    stop.start(QStringLiteral("sh"), {script_, QStringLiteral("stop"), folder_});
    stop.waitForFinished(60000);
}

bool PrivateCups::start(const QString &script, const QString &folder, QString *error)
{
    const int port = freePort();
    if (port == 0) {
        *error = QStringLiteral("no free loopback port for CUPS");
        return false;
    }
    QProcess p;
    // Merged channels let the error message carry everything the script printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The script returns once the server answers and the printer is set up.
    p.start(QStringLiteral("sh"), {script, QStringLiteral("start"), folder, QString::number(port)});
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        *error = QStringLiteral("the private CUPS server did not start: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    script_ = script;
    folder_ = folder;
    server_ = QStringLiteral("127.0.0.1:%1").arg(port);
    return true;
}

} // namespace systemtest
