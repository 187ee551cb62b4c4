// The real program in a real X server (Xvfb): without the code it ends with
// exit code 0, showing only the password window and touching no file; with the
// code typed (no Enter) the main window comes up, and its close ends the program
// with exit code 0; an error box is captioned by the executable's name with the
// rest after its first character in lower case. Screenshots of the main window
// and of the error box are left in the build folder.
#include "screenshots.h"
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kPasswordTitle = QStringLiteral("Ввод пароля");
const QString kMainTitle = QStringLiteral("Для переподавателя");

QString exactly(const QString &title)
{
    return QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
}

bool tool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace

class TestRealWindow : public QObject {
    Q_OBJECT

    labtest::XSession x;
    QTemporaryDir home;

    struct Run {
        QTemporaryDir lab;
        std::unique_ptr<labtest::MapWatch> watch;
        QProcess korvel;
        ~Run()
        {
            if (korvel.state() != QProcess::NotRunning) {
                korvel.kill();
                korvel.waitForFinished();
            }
        }
    };

    void start(Run &run, const QString &program = QStringLiteral(KORVEL_EXE))
    {
        run.watch = std::make_unique<labtest::MapWatch>(x);
        QVERIFY(run.watch->watching());
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        run.korvel.setProcessEnvironment(env);
        run.korvel.setWorkingDirectory(run.lab.path());
        run.korvel.start(program, {});
        QVERIFY(run.korvel.waitForStarted(labtest::kWaitMs));
        const unsigned long password = x.waitForWindow(exactly(kPasswordTitle));
        QVERIFY(password != 0);
        // Keys typed before the program has given its window the focus go elsewhere.
        QVERIFY(labtest::waitUntil([&] { return x.hasFocus(password); }));
    }

    // Asks the window to close as a window manager's close box does.
    bool close(const QString &title)
    {
        const unsigned long window = x.waitForWindow(exactly(title));
        return window != 0 && x.requestClose(window);
    }

private slots:
    void initTestCase()
    {
        if (!tool(QStringLiteral("Xvfb")) || !tool(QStringLiteral("xdotool")) || !tool(QStringLiteral("setxkbmap")))
            QSKIP("needs Xvfb, xdotool and setxkbmap");
        QString error;
        QVERIFY2(x.start(&error, QSize(1024, 768)), qPrintable(error));
    }

    void closedWithoutTheCode()
    {
        Run run;
        start(run);
        x.xdo({QStringLiteral("type"), QStringLiteral("2848")});
        QVERIFY(close(kPasswordTitle));
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
        QCOMPARE(run.korvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.korvel.exitCode(), 0);
        const QStringList titles = run.watch->titles();
        QVERIFY2(titles.contains(kPasswordTitle), qPrintable(titles.join(QLatin1Char('|'))));
        QVERIFY2(!titles.contains(kMainTitle), qPrintable(titles.join(QLatin1Char('|'))));
        QCOMPARE(QDir(run.lab.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("lab/korvel.conf"))));
    }

    void theCodeOpensTheMainWindow()
    {
        Run run;
        start(run);
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("2847")});
        QVERIFY(x.waitForWindow(exactly(kMainTitle)) != 0);
        labtest::saveScreenshot(x.grab(), QStringLiteral(KORVEL_BINARY_DIR "/korvel-main-window.png"));
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
        QCOMPARE(run.korvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.korvel.exitCode(), 0);
        QCOMPARE(QDir(run.lab.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        const QStringList titles = run.watch->titles();
        QVERIFY2(titles.indexOf(kPasswordTitle) >= 0 && titles.indexOf(kPasswordTitle) < titles.indexOf(kMainTitle),
                 qPrintable(titles.join(QLatin1Char('|'))));
    }

    // The error box's caption is the executable's name with all but its first
    // character in lower case: a copy of the program named "KorVel" shows
    // "Korvel". The error: "Открыть файл" (Enter) on a "Qest.txt" that is a folder.
    void errorBoxCaptionFromTheExecutableName()
    {
        QTemporaryDir bin;
        const QString program = bin.filePath(QStringLiteral("KorVel"));
        QVERIFY(QFile::copy(QStringLiteral(KORVEL_EXE), program));
        Run run;
        QVERIFY(QDir(run.lab.path()).mkdir(QStringLiteral("Qest.txt")));
        start(run, program);
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("2847")});
        const unsigned long main = x.waitForWindow(exactly(kMainTitle));
        QVERIFY(main != 0);
        x.focus(main);
        x.key(QStringLiteral("Return"));
        QVERIFY(x.waitForWindow(exactly(QStringLiteral("Korvel"))) != 0);
        labtest::saveScreenshot(x.grab(), QStringLiteral(KORVEL_BINARY_DIR "/korvel-error-box.png"));
        QVERIFY(close(QStringLiteral("Korvel")));
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
        QCOMPARE(run.korvel.exitCode(), 0);
        const QStringList titles = run.watch->titles();
        QVERIFY2(titles.contains(QStringLiteral("Korvel")) && !titles.contains(QStringLiteral("KorVel")),
                 qPrintable(titles.join(QLatin1Char('|'))));
    }
};

QTEST_GUILESS_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
