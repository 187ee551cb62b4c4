// The real executable in a real X server (Xvfb): the title page is on the
// screen (a screenshot that is not blank), the window offers the window
// manager no close, minimize or maximize, a close that the window manager
// asks for (WM_DELETE_WINDOW) is refused, and no browser-engine process runs
// while the title page is first shown. From the click on "Регистрация" until
// the theory page stands still, the window keeps its one native window, no
// frame of it is all black, and a click on "Далее..." sent at the first
// change of the screen reaches it. Screenshots go to $LAB_BINARY_DIR/screenshots.
//
// The theory page stands still when the program has said that its load has
// finished ("theory page loaded" on its standard error) and the screen has
// then not changed over a span of many grabs (labtest::Stillness): a page
// that is still loading or still being drawn passes neither.
#include "labtest.h"
#include "records/records.h"
#include "screenshots.h"
#include "xsession.h"
#include "toolkit/tests/engineprocesses.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>

namespace {

bool allBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) > 16)
                return false;
    return true;
}

QByteArray questionRecord()
{
    records::TQuestionRec q;
    std::memset(&q, 0, sizeof q);
    q.Number = 1;
    q.RightAnswer = 2;
    q.Question.setText("Что измеряют на стенде?");
    for (int n = 1; n <= 4; ++n)
        q.answer(n).setText("Ответ " + std::to_string(n));
    return labtest::bytesOf(q);
}

int meanBrightness(const QImage &image, const QRect &r)
{
    qint64 sum = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n)
            sum += qGray(image.pixel(x, y));
    return n ? int(sum / n) : 0;
}

} // namespace

class TestXvfbStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "xprop", "xdotool", "setxkbmap"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        QString error;
        QVERIFY2(x_.start(&error, QSize(1024, 768)), qPrintable(error));
        shots_ = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(shots_));
    }

    void titlePageOnTheScreen()
    {
        labtest::ScopedLabFolder folder;
        const QString source = qEnvironmentVariable("LAB_SOURCE_DIR");
        QVERIFY(QFile::copy(source + QStringLiteral("/sample/1.rtf"), folder.file(QStringLiteral("1.rtf"))));

        QProcess zentrav;
        QVERIFY(x_.startShown(zentrav, qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/zentrav/zentrav"),
                              folder.path()));
        // No browser engine while the title page is first shown: it starts in idle time after.
        QCOMPARE(labtest::countEngineProcesses(zentrav.processId()), 0);

        // The screenshot of the title page: the window at 17, 0 holds the picture.
        const QRect window(17, 0, 733, 562);
        QImage shot;
        const bool drawn = labtest::waitUntil([&] {
            shot = x_.grab();
            return shot.size() == QSize(1024, 768) && labtest::distinctColours(shot.copy(window)) > 1000;
        });
        labtest::saveScreenshot(shot, shots_ + QStringLiteral("/zentrav_xvfb_title.png"));
        QVERIFY2(drawn, "the title page is not drawn");
        QVERIFY(meanBrightness(shot, QRect(150 + 17, 124, 381, 45)) < 120); // the dark title picture

        // What the window manager is told: the caption, and no close, minimize
        // or maximize among the functions of the window (Motif hints).
        const QList<unsigned long> ids = x_.windowsOf(zentrav.processId());
        QCOMPARE(ids.size(), 1);
        const unsigned long id = ids.front();
        const QString props = x_.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id),
                                                                QStringLiteral("_NET_WM_NAME"),
                                                                QStringLiteral("_MOTIF_WM_HINTS")});
        QVERIFY2(props.contains(QString::fromUtf8("= \"ЭКУ \\\"Параметры операционных усилителей\\\"\"")), qPrintable(props));
        const QRegularExpression motif(QStringLiteral("_MOTIF_WM_HINTS\\S* = (0x[0-9a-f]+), (0x[0-9a-f]+)"));
        const auto m = motif.match(props);
        QVERIFY2(m.hasMatch(), qPrintable(props));
        const uint flags = m.captured(1).toUInt(nullptr, 16), functions = m.captured(2).toUInt(nullptr, 16);
        QVERIFY(flags & 1u);                           // the functions are given
        QCOMPARE(functions & (1u | 8u | 16u | 32u), 0u); // not all, no minimize, maximize, close

        // A close from the window manager, then a click on "Далее...": the
        // window is still there and shows the registration page.
        QVERIFY(x_.requestClose(id));
        x_.click(QPoint(17 + 622 + 50, 514 + 20));
        const bool registration = labtest::waitUntil([&] {
            shot = x_.grab();
            return meanBrightness(shot, QRect(150 + 17, 124, 381, 45)) > 200;
        });
        labtest::saveScreenshot(shot, shots_ + QStringLiteral("/zentrav_xvfb_registration.png"));
        QVERIFY2(registration, "the registration page is not shown");
        QCOMPARE(zentrav.state(), QProcess::Running);
        QVERIFY(x_.windowsOf(zentrav.processId()).contains(id));

        zentrav.kill();
        zentrav.waitForFinished(-1);
    }

    // From the click on "Регистрация": the window's native window stays the
    // one it was given at the start, no frame of it is all black, and the
    // theory page is drawn; "Далее..." sent as soon as the screen changes
    // reaches its button, and the test page follows. Watched until the theory
    // page has loaded and the screen stands still.
    void theoryPageKeepsTheWindowAndTheClick_data()
    {
        QTest::addColumn<bool>("clickAtOnce");
        QTest::newRow("watched until it stands still") << false;
        QTest::newRow("Далее at the first change") << true;
    }
    void theoryPageKeepsTheWindowAndTheClick()
    {
        QFETCH(bool, clickAtOnce);
        labtest::ScopedLabFolder folder;
        const QString source = qEnvironmentVariable("LAB_SOURCE_DIR");
        for (const char *name : {"1.rtf", "1.htm"})
            QVERIFY(QFile::copy(source + QStringLiteral("/sample/") + QLatin1String(name), folder.file(QLatin1String(name))));
        QVERIFY(labtest::writeBytes(folder.file(QStringLiteral("Qest.txt")), questionRecord()));

        QProcess zentrav;
        QVERIFY(x_.startShown(zentrav, qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/zentrav/zentrav"),
                              folder.path()));
        const QList<unsigned long> ids = x_.windowsOf(zentrav.processId());
        QCOMPARE(ids.size(), 1);
        const QList<unsigned long> id = ids;

        // The window is at 17, 0 and the server runs no window manager.
        const QRect window(17, 0, 733, 562);
        const QRect frame(40, 118, 607, 363); // the browser's area on the theory page
        auto click = [&](int x, int y) { x_.click(QPoint(17 + x, y)); };
        QImage shot;
        click(622 + 50, 514 + 20); // "Далее..." on the title page
        QVERIFY(labtest::waitUntil([&] {
            shot = x_.grab(window);
            return meanBrightness(shot, QRect(150, 124, 381, 45)) > 200;
        }));
        const QImage registration = shot.copy(frame);

        // One grab after another from the click on, each checked: of the same
        // window, not all black. Each round takes one grab and what the
        // program has said so far; the watch ends at a fault, or once the
        // page has loaded (unless it was left at once) and the screen stands
        // still on what must be there:
        // the theory page drawn into its frame, or after the click the test
        // page's dark question panel.
        click(272 + 101, 432 + 31); // "Регистрация"
        QString fault;
        int grabs = 0;
        bool changed = false, clicked = false, still = false, shows = false;
        QByteArray said;
        labtest::Stillness stillness;
        const bool ended = labtest::waitUntil([&] {
            const QImage now = x_.grab(window);
            ++grabs;
            said += zentrav.readAllStandardError();
            const QList<unsigned long> windows = x_.windowsOf(zentrav.processId());
            if (windows != id) {
                QStringList names;
                for (const unsigned long w : windows)
                    names << QString::number(w) + QStringLiteral(" \"") + x_.title(w) + QLatin1Char('"');
                fault = QStringLiteral("after %1 grabs the program's windows are [%2], not the one of the start (%3)")
                            .arg(grabs).arg(names.join(QStringLiteral(", "))).arg(id.front());
            }
            else if (allBlack(now))
                fault = QStringLiteral("grab %1 is all black").arg(grabs);
            if (!fault.isEmpty())
                return true;
            if (!changed && now.copy(frame) != registration) {
                changed = true;
                if (clickAtOnce) {
                    click(680 + 26, 518 + 20); // "Далее..." on the theory page, at once
                    clicked = true;
                }
            }
            still = stillness.add(now);
            shows = clickAtOnce ? qGray(now.pixel(340, 300)) < 100 // the test page's question panel
                                : labtest::distinctColours(now.copy(frame)) > 50;
            // A click at once leaves the theory page before it may have
            // loaded: the page ends with it, and only the test page counts.
            const bool loaded = clickAtOnce || said.contains("theory page loaded\n");
            return changed && (clicked || !clickAtOnce) && loaded && still && shows;
        });
        labtest::saveScreenshot(stillness.last(), shots_ + (clickAtOnce ? QStringLiteral("/zentrav_xvfb_theory_clicked.png")
                                                                        : QStringLiteral("/zentrav_xvfb_theory_page.png")));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(ended, qPrintable(QStringLiteral("after %1 grabs: changed %2, clicked %3, standing still %4, showing "
                                                  "the page %5; the program said: %6")
                                       .arg(grabs).arg(changed).arg(clicked).arg(still).arg(shows)
                                       .arg(QString::fromUtf8(said.right(400)))));
        QVERIFY(!said.contains("theory page failed"));
        QCOMPARE(zentrav.state(), QProcess::Running);
        zentrav.kill();
        zentrav.waitForFinished(-1);
    }

private:
    labtest::XSession x_;
    QString shots_;
};

QTEST_MAIN(TestXvfbStartup)
#include "tst_xvfb_startup.moc"
