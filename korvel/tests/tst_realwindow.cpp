// The real program in a real X server (Xvfb): without the code it ends with
// exit code 0, showing only the password window and touching no file; with the
// code typed (no Enter) the main window comes up, and its close ends the program
// with exit code 0. A screenshot of the main window is left in the build folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPasswordTitle = QStringLiteral("Ввод пароля");
const QString kMainTitle = QStringLiteral("Для переподавателя");

bool tool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace

class TestRealWindow : public QObject {
    Q_OBJECT

    QProcess xvfb;
    QString display;
    QTemporaryDir home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        return env;
    }

    // Runs a helper to its end; true when it succeeded.
    bool helper(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        return p.waitForFinished(70000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    struct Run {
        QTemporaryDir lab;
        QTemporaryDir logs;
        QProcess korvel;
        QProcess watch;
        QString log() const { return logs.filePath(QStringLiteral("mapped")); }
        ~Run()
        {
            for (QProcess *p : {&korvel, &watch}) {
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    };

    void start(Run &run)
    {
        run.watch.setProcessEnvironment(environment());
        run.watch.start(QStringLiteral(XPROBE_EXE), {QStringLiteral("watch"), run.log()});
        QVERIFY(run.watch.waitForStarted());
        QTRY_VERIFY(QFile::exists(run.log()));
        run.korvel.setProcessEnvironment(environment());
        run.korvel.setWorkingDirectory(run.lab.path());
        run.korvel.start(QStringLiteral(KORVEL_EXE), {});
        QVERIFY(run.korvel.waitForStarted());
        QVERIFY(helper(QStringLiteral(XPROBE_EXE), {QStringLiteral("wait"), kPasswordTitle}));
    }

    QStringList mappedTitles(Run &run)
    {
        run.watch.kill();
        run.watch.waitForFinished();
        QFile f(run.log());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        if (QStringLiteral(XPROBE_EXE).isEmpty() || !tool(QStringLiteral("Xvfb")) || !tool(QStringLiteral("xdotool")))
            QSKIP("needs Xvfb, xdotool and the X11 client library");
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
        QVERIFY(xvfb.waitForStarted());
        QTRY_VERIFY(xvfb.canReadLine());
        display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());
    }
    void cleanupTestCase()
    {
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    void closedWithoutTheCode()
    {
        Run run;
        start(run);
        QVERIFY(helper(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("2848")}));
        QVERIFY(helper(QStringLiteral(XPROBE_EXE), {QStringLiteral("close"), kPasswordTitle}));
        QVERIFY(run.korvel.waitForFinished(60000));
        QCOMPARE(run.korvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.korvel.exitCode(), 0);
        const QStringList titles = mappedTitles(run);
        QVERIFY2(titles.contains(kPasswordTitle), qPrintable(titles.join(QLatin1Char('|'))));
        QVERIFY2(!titles.contains(kMainTitle), qPrintable(titles.join(QLatin1Char('|'))));
        QCOMPARE(QDir(run.lab.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("lab/korvel.conf"))));
    }

    void theCodeOpensTheMainWindow()
    {
        Run run;
        start(run);
        QVERIFY(helper(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                                   QStringLiteral("2847")}));
        QVERIFY(helper(QStringLiteral(XPROBE_EXE), {QStringLiteral("wait"), kMainTitle}));
        if (tool(QStringLiteral("import")))
            helper(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                              QStringLiteral(KORVEL_BINARY_DIR "/korvel-main-window.png")});
        QVERIFY(helper(QStringLiteral(XPROBE_EXE), {QStringLiteral("close"), kMainTitle}));
        QVERIFY(run.korvel.waitForFinished(60000));
        QCOMPARE(run.korvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.korvel.exitCode(), 0);
        QCOMPARE(QDir(run.lab.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        const QStringList titles = mappedTitles(run);
        QVERIFY2(titles.indexOf(kPasswordTitle) >= 0 && titles.indexOf(kPasswordTitle) < titles.indexOf(kMainTitle),
                 qPrintable(titles.join(QLatin1Char('|'))));
    }
};

QTEST_GUILESS_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
