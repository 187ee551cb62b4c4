#include "privatecups.h"

#include "freeport.h"

#include <QProcess>

namespace labtest {
namespace {

const QString kScript = QStringLiteral(LAB_CUPS_SCRIPT);
constexpr int kScriptMs = 120000;
constexpr int kMissingExitCode = 3; // the script's answer when cupsd or the PDF printer is not installed

} // namespace

PrivateCups::~PrivateCups()
{
    if (server_.isEmpty())
        return;
    QProcess stop;
    stop.start(QStringLiteral("sh"), {kScript, QStringLiteral("stop"), folder_});
    stop.waitForFinished(kScriptMs);
}

bool PrivateCups::start(const QString &folder, QString *error)
{
    const int port = freeLoopbackPort();
    if (port == 0) {
        *error = QStringLiteral("no free loopback port for CUPS");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The script returns once the server answers and the printer is set up.
    p.start(QStringLiteral("sh"), {kScript, QStringLiteral("start"), folder, QString::number(port)});
    const bool finished = p.waitForFinished(kScriptMs) && p.exitStatus() == QProcess::NormalExit;
    if (!finished || p.exitCode() != 0) {
        missing_ = finished && p.exitCode() == kMissingExitCode;
        *error = QStringLiteral("the private CUPS server did not start: ")
               + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    folder_ = folder;
    server_ = QStringLiteral("127.0.0.1:%1").arg(port);
    return true;
}

} // namespace labtest
