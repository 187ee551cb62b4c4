// The real program in a real X server (Xvfb): without the code it ends with
// exit code 0, showing only the password window and touching no file; with the
// code typed (no Enter) the main window comes up, and its close ends the program
// with exit code 0; an error box is captioned by the executable's name with the
// rest after its first character in lower case. Screenshots of the main window
// and of the error box are left in the build folder.
#include "xsession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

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
        // A print server on a closed port: no printer, so a print fails with its box.
        env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:9"));
        env.remove(QStringLiteral("PRINTER"));
        env.remove(QStringLiteral("LPDEST"));
        run.korvel.setProcessEnvironment(env);
        run.korvel.setWorkingDirectory(run.lab.path());
        run.korvel.start(program, {});
        QVERIFY(run.korvel.waitForStarted());
        QVERIFY(x.waitForWindow(exactly(kPasswordTitle)) != 0);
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
        QVERIFY(run.korvel.waitForFinished(60000));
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
        x.grab().save(QStringLiteral(KORVEL_BINARY_DIR "/korvel-main-window.png"));
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(60000));
        QCOMPARE(run.korvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.korvel.exitCode(), 0);
        QCOMPARE(QDir(run.lab.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        const QStringList titles = run.watch->titles();
        QVERIFY2(titles.indexOf(kPasswordTitle) >= 0 && titles.indexOf(kPasswordTitle) < titles.indexOf(kMainTitle),
                 qPrintable(titles.join(QLatin1Char('|'))));
    }

    // A named pipe in place of the user's setting (which an open for reading
    // would wait on for good, with no window): the password window comes up,
    // taller by the red text that names the file, and refuses the default
    // code; its close ends the program with exit code 0, the pipe left as it was.
    void namedPipeInPlaceOfTheSetting()
    {
        const QString setting = home.filePath(QStringLiteral("lab/korvel.conf"));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("lab"))));
        QVERIFY(::mkfifo(QFile::encodeName(setting).constData(), 0600) == 0);
        struct Removed {
            QString path;
            ~Removed() { QFile::remove(path); }
        } removed{setting};
        Run run;
        start(run);
        const unsigned long splash = x.waitForWindow(exactly(kPasswordTitle));
        QVERIFY(splash != 0);
        QRect g;
        QVERIFY(labtest::waitUntil([&] {
            g = x.geometry(splash);
            return g.height() > 134 && labtest::colourShare(x.grab(g), qRgb(0xa0, 0, 0)) > 0.001;
        }));
        x.grab(g).save(QStringLiteral(KORVEL_BINARY_DIR "/korvel-setting-a-named-pipe.png"));
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("2847")});
        QVERIFY(close(kPasswordTitle));
        QVERIFY(run.korvel.waitForFinished(60000));
        QCOMPARE(run.korvel.exitCode(), 0);
        QVERIFY2(!run.watch->titles().contains(kMainTitle), qPrintable(run.watch->titles().join(QLatin1Char('|'))));
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(setting).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }

    // A box stands over the window it belongs to (no window manager here, so
    // the program's own placement is what the user sees): the print's error
    // box, the first time and again after it was answered, when no window is
    // active any more, as between two boxes. The window is moved to the top
    // left corner, so that a box in the middle of the screen lies outside it.
    void printErrorBoxesStandOverTheWindow()
    {
        Run run;
        start(run);
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("2847")});
        const unsigned long main = x.waitForWindow(exactly(kMainTitle));
        QVERIFY(main != 0);
        x.xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(main), QStringLiteral("0"),
               QStringLiteral("0")});
        const QRect g = x.geometry(main);
        QCOMPARE(g.topLeft(), QPoint(0, 0));
        QVERIFY(!g.contains(QRect(QPoint(0, 0), QSize(1024, 768)).center()));
        // The journal's tab, the lower one on the right side; then "Печать " below the grid.
        const QImage before = x.grab(g);
        x.click(QPoint(g.right() - 8, g.top() + g.height() * 3 / 4));
        QVERIFY(labtest::waitUntil([&] { return labtest::changedShare(x.grab(g), before) > 0.05; }));
        for (int time = 1; time <= 3; ++time) {
            x.click(g.topLeft() + QPoint(2 + 608 + 61, 2 + 276 + 12));
            const unsigned long box = x.waitForWindow(QStringLiteral("^korvel$"));
            QVERIFY2(box != 0, qPrintable(QStringLiteral("time %1").arg(time)));
            const QRect b = x.geometry(box);
            QVERIFY2(g.contains(b), qPrintable(QStringLiteral("time %1: the box at %2,%3 %4x%5")
                                                   .arg(time).arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
            x.focus(box);
            x.key(QStringLiteral("Return"));
            QVERIFY(x.waitForNoWindow(QStringLiteral("^korvel$")));
        }
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(60000));
        QCOMPARE(run.korvel.exitCode(), 0);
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
        x.grab().save(QStringLiteral(KORVEL_BINARY_DIR "/korvel-error-box.png"));
        QVERIFY(close(QStringLiteral("Korvel")));
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(60000));
        QCOMPARE(run.korvel.exitCode(), 0);
        const QStringList titles = run.watch->titles();
        QVERIFY2(titles.contains(QStringLiteral("Korvel")) && !titles.contains(QStringLiteral("KorVel")),
                 qPrintable(titles.join(QLatin1Char('|'))));
    }
};

QTEST_GUILESS_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
