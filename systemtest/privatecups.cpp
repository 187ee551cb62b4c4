#include "privatecups.h"

#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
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

bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return permissions == QFile::Permissions() || f.setPermissions(permissions);
}

// The queue's backend: the job as it arrives (Qt sends its PDF and the queue
// is raw), written whole under a temporary name and then renamed, so that the
// file is there only once it is complete.
const char kBackend[] = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct labpdf "Unknown" "Lab PDF file"'; exit 0; fi
out=${DEVICE_URI#labpdf:}
if [ $# -ge 6 ]; then cat "$6" > "$out.part" || exit 1; else cat > "$out.part" || exit 1; fi
mv "$out.part" "$out"
)";

} // namespace

PrivateCups::~PrivateCups()
{
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(30000))
            cupsd_.kill();
        cupsd_.waitForFinished(-1);
    }
}

bool PrivateCups::tool(const QString &program, const QStringList &args, QString *output) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server_);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool PrivateCups::start(const QString &folder, QString *error)
{
    const QDir root(folder);
    for (const char *sub : {"spool", "cache", "state", "log", "out", "bin/backend"})
        if (!root.mkpath(QString::fromLatin1(sub))) {
            *error = QStringLiteral("cannot make the CUPS folders under ") + folder;
            return false;
        }
    // The server's own programs, with the one backend of ours beside them.
    const QString cupsBin = QStringLiteral("/usr/lib/cups");
    for (const char *sub : {"filter", "daemon", "notifier", "monitor", "cgi-bin", "driver"})
        QFile::link(cupsBin + QLatin1Char('/') + QString::fromLatin1(sub), root.filePath(QStringLiteral("bin/") + QString::fromLatin1(sub)));
    // Owner-only: cupsd then runs the backend as the owner of the file.
    if (!writeFile(root.filePath(QStringLiteral("bin/backend/labpdf")), kBackend,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("cannot write the CUPS backend");
        return false;
    }
    QFile::setPermissions(root.filePath(QStringLiteral("out")), QFile::Permissions(0x7777));

    const int port = freePort();
    if (port == 0) {
        *error = QStringLiteral("no free loopback port for CUPS");
        return false;
    }
    server_ = QStringLiteral("127.0.0.1:%1").arg(port);
    output_ = root.filePath(QStringLiteral("out/page.pdf"));

    const QByteArray cupsd = "Listen " + server_.toLatin1() + "\n"
                             "LogLevel info\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
    const QByteArray base = QFile::encodeName(root.absolutePath());
    QByteArray files = "ServerRoot " + base + "\nServerBin " + base + "/bin\nRequestRoot " + base
                       + "/spool\nTempDir " + base + "/spool\nCacheDir " + base + "/cache\nStateDir " + base
                       + "/state\nAccessLog " + base + "/log/access_log\nErrorLog " + base + "/log/error_log\nPageLog "
                       + base + "/log/page_log\nPrintcap " + base + "/printcap\nDataDir /usr/share/cups\n";
    if (::geteuid() != 0) {
        // A server of an ordinary user runs everything as that user.
        if (const passwd *pw = ::getpwuid(::geteuid()))
            files += QByteArray("User ") + pw->pw_name + "\n";
        if (const group *gr = ::getgrgid(::getegid()))
            files += QByteArray("Group ") + gr->gr_name + "\n";
    }
    if (!writeFile(root.filePath(QStringLiteral("cupsd.conf")), cupsd)
        || !writeFile(root.filePath(QStringLiteral("cups-files.conf")), files)) {
        *error = QStringLiteral("cannot write the CUPS configuration");
        return false;
    }

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.setStandardOutputFile(root.filePath(QStringLiteral("log/cupsd.out")));
    cupsd_.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                                           QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
    if (!cupsd_.waitForStarted(30000)) {
        *error = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return false;
    }
    QString out;
    if (!waitUntil([&] { return cupsd_.state() != QProcess::Running || tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out); })
        || cupsd_.state() != QProcess::Running) {
        QFile log(root.filePath(QStringLiteral("log/error_log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("cupsd is not running: ") + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    if (!tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue(), QStringLiteral("-E"), QStringLiteral("-v"),
                                          QStringLiteral("labpdf:") + output_, QStringLiteral("-m"), QStringLiteral("raw")}, &out)
        || !tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue()}, &out)) {
        *error = QStringLiteral("lpadmin failed: ") + out;
        return false;
    }
    return true;
}

} // namespace systemtest
