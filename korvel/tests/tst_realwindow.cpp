// The real program in a real X server (Xvfb): without the code it ends with
// exit code 0, showing only the password window and touching no file; with the
// code typed (no Enter) the main window comes up, and its close ends the program
// with exit code 0; an error box is captioned by the executable's name with the
// rest after its first character in lower case; a code typed into the journal's
// new row right after the click on its cell, at a person's speed and faster,
// is stored as typed. Screenshots of the main window, of the error box and of
// the journal are left in the build folder.
#include "labtest.h"
#include "screenshots.h"
#include "xsession.h"

#include "records/records.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <utility>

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

// The places on the main window's client area of what the journal test
// clicks, from form1.ui: the tab page lies 2, 2 into the page control; the grid
// at 2, 6 on the page, its fixed row and column 24 and 43 pixels and its code
// column 58 pixels wide, with a pixel of grid line behind each.
const QPoint kPage(2, 2);
const QPoint kJournalTab(768 - 8, 316 * 3 / 4);
const QPoint kCodeOfRow1 = kPage + QPoint(2 + 1 + 44 + 29, 6 + 1 + 25 + 12);
const QPoint kNewRowButton = kPage + QPoint(6 + 119 / 2, 278 + 25 / 2);
const QPoint kSaveButton = kPage + QPoint(136 + 115 / 2, 278 + 25 / 2);

QStringList codesIn(const QString &journal)
{
    const QByteArray bytes = labtest::readBytes(journal);
    QStringList out;
    for (qsizetype at = 0; at + qsizetype(sizeof(records::TStudentRec)) <= bytes.size();
         at += qsizetype(sizeof(records::TStudentRec))) {
        records::TStudentRec r;
        std::memcpy(&r, bytes.constData() + at, sizeof r);
        out << QString::fromStdString(r.Shifr.text());
    }
    return out;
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

    // The code typed as soon as the password window is there, key by key at a
    // person's speed or all at once.
    void theCodeOpensTheMainWindow_data()
    {
        QTest::addColumn<QString>("keyDelay"); // milliseconds
        QTest::newRow("at a person's speed") << "120";
        QTest::newRow("faster than a person") << "0";
    }
    void theCodeOpensTheMainWindow()
    {
        QFETCH(QString, keyDelay);
        Run run;
        start(run);
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), keyDelay, QStringLiteral("2847")});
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
        labtest::saveScreenshot(x.grab(g), QStringLiteral(KORVEL_BINARY_DIR "/korvel-setting-a-named-pipe.png"));
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("2847")});
        QVERIFY(close(kPasswordTitle));
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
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
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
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
        labtest::saveScreenshot(x.grab(), QStringLiteral(KORVEL_BINARY_DIR "/korvel-error-box.png"));
        QVERIFY(close(QStringLiteral("Korvel")));
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
        QCOMPARE(run.korvel.exitCode(), 0);
        const QStringList titles = run.watch->titles();
        QVERIFY2(titles.contains(QStringLiteral("Korvel")) && !titles.contains(QStringLiteral("KorVel")),
                 qPrintable(titles.join(QLatin1Char('|'))));
    }

    // "Новая запись", a click on the new row's code cell (the current cell) and
    // the code typed right after it: the code goes into the new row, and no
    // other student's code changes. The person's pace: 150 ms from the click to
    // the first key, 120 ms between keys; the faster one: no pause at all.
    void codeTypedIntoTheNewRowAtOnce_data()
    {
        QTest::addColumn<QString>("pause");    // from the click to the first key, in seconds
        QTest::addColumn<QString>("keyDelay"); // between keys, in milliseconds
        QTest::newRow("at a person's speed") << "0.15" << "120";
        QTest::newRow("faster than a person") << "0" << "1";
    }
    void codeTypedIntoTheNewRowAtOnce()
    {
        QFETCH(QString, pause);
        QFETCH(QString, keyDelay);
        Run run;
        const QString journal = QDir(run.lab.path()).filePath(QStringLiteral("Students.DAT"));
        QByteArray bytes;
        for (const auto &[name, code] : {std::pair{"Иванов И.И.", "101"}, {"Петров П.П.", "205"}, {"Сидоров С.С.", "310"}})
            bytes += labtest::bytesOf(labtest::student(name, code));
        QVERIFY(labtest::writeBytes(journal, bytes));
        start(run);
        x.xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("2847")});
        const unsigned long main = x.waitForWindow(exactly(kMainTitle));
        QVERIFY(main != 0);
        const QRect g = x.geometry(main);
        const QImage questions = x.grab(g);
        x.click(g.topLeft() + kJournalTab);
        QVERIFY(labtest::waitUntil([&] { return labtest::changedShare(x.grab(g), questions) > 0.05; }));
        x.click(g.topLeft() + kNewRowButton);
        const QPoint cell = g.topLeft() + kCodeOfRow1;
        x.xdo({QStringLiteral("mousemove"), QString::number(cell.x()), QString::number(cell.y()), QStringLiteral("click"),
               QStringLiteral("1"), QStringLiteral("sleep"), pause, QStringLiteral("type"), QStringLiteral("--delay"),
               keyDelay, QStringLiteral("299")});
        x.click(g.topLeft() + kSaveButton);
        const QStringList want{QStringLiteral("299"), QStringLiteral("101"), QStringLiteral("205"), QStringLiteral("310")};
        QStringList codes;
        QVERIFY(labtest::waitUntil([&] { return (codes = codesIn(journal)).size() == want.size(); }));
        labtest::saveScreenshot(x.grab(g), QStringLiteral(KORVEL_BINARY_DIR "/korvel-journal-new-row.png"));
        QCOMPARE(codes, want);
        QVERIFY(close(kMainTitle));
        QVERIFY(run.korvel.waitForFinished(labtest::kWaitMs));
        QCOMPARE(run.korvel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
