#include "privatecups.h"

#include "wait.h"

#include <QFile>
#include <QProcess>

namespace labtest {
namespace {

const QString kScript = QStringLiteral(LAB_CUPS_SCRIPT);
constexpr int kScriptMs = 2 * kWaitMs; // the script's own waits are bounded by kWaitMs
constexpr int kMissingExitCode = 3; // the script's answer when cupsd or the PDF printer is not installed

} // namespace

PrivateCups::~PrivateCups()
{
    if (folder_.isEmpty())
        return;
    QProcess stop;
    stop.start(QStringLiteral("sh"), {kScript, QStringLiteral("stop"), folder_});
    stop.waitForFinished(kScriptMs);
}

bool PrivateCups::start(const QString &folder, QString *error)
{
    // From here on the folder is stopped at the end, also after a start that
    // failed half way.
    folder_ = folder;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The script returns once the server answers and the printer is set up;
    // its last line is the server's socket.
    p.start(QStringLiteral("sh"), {kScript, QStringLiteral("start"), folder});
    const bool finished = p.waitForFinished(kScriptMs) && p.exitStatus() == QProcess::NormalExit;
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (!finished || p.exitCode() != 0) {
        missing_ = finished && p.exitCode() == kMissingExitCode;
        *error = QStringLiteral("the private CUPS server did not start: ") + output;
        return false;
    }
    server_ = output.section(QLatin1Char('\n'), -1);
    return true;
}

QByteArray PrivateCups::waitForPdf() const
{
    const QByteArray exit = "\x1b%-12345X";
    QByteArray job;
    qsizetype end = -1;
    const bool whole = waitUntil([&] {
        QFile f(outputFile());
        job = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        end = job.lastIndexOf("%%EOF");
        return end >= 0 && (job.trimmed().endsWith("%%EOF") || job.indexOf(exit, end) >= 0);
    });
    const qsizetype start = job.indexOf("%PDF-");
    if (!whole || start < 0)
        return QByteArray();
    return job.mid(start, end + 5 - start);
}

} // namespace labtest
