// The countdown: wall-clock seconds through the injected clock, stop / start /
// reset, the end event raised once after the timer has stopped itself, the
// display formats, the 250 ms ticker and the drum's roll.
#include "dialogrecorder.h"
#include "toolkit/dxftimer.h"

#include <QtTest>

using toolkit::TdxfTimer;

// Each slot gets a fresh `now` of 1000 from init, so every worked time below counts from that
// moment.
class TestDxfTimer : public QObject {
    Q_OBJECT

    int now = 0; // the injected time of day, in seconds
    // Holds the clock that was installed before init, so cleanup can put it back.
    TdxfTimer::Clock oldClock;

private slots:
    // init runs before every test function. It installs a clock that returns `now`, so tests move
    // time simply by adding to `now`.
    void init()
    {
        now = 1000;
        oldClock = TdxfTimer::setClock([this] { return now; });
    }
    // Restoring the clock keeps the injected lambda, which captures this, from outliving the test
    // function.
    void cleanup() { TdxfTimer::setClock(std::move(oldClock)); }

    void systemClockIsTheTimeOfDayInWholeSeconds()
    {
        // An empty Clock makes timeOfDay follow the system time, as the assertion below shows.
        // `mine` keeps the injected clock so it can be restored.
        TdxfTimer::Clock mine = TdxfTimer::setClock({});
        const int before = QTime::currentTime().msecsSinceStartOfDay() / 1000;
        const int t = TdxfTimer::timeOfDay();
        const int after = QTime::currentTime().msecsSinceStartOfDay() / 1000;
        TdxfTimer::setClock(std::move(mine));
        // Either sample matches when no second boundary falls between them. The after < before
        // branch covers the day wrapping between the two reads.
        QVERIFY(t == before || t == after || (after < before && (t >= before || t <= after)));
    }

    // Before start, a tick ten seconds later adds nothing.
    void standsStillAt45UntilStarted()
    {
        TdxfTimer t;
        QCOMPARE(t.text(), QStringLiteral("45"));
        now += 10;
        t.tick();
        QCOMPARE(t.count(), 0);
        QVERIFY(!t.running());
    }

    // Each row: clock steps, each followed by one tick; "S" / "P" / "R" in
    // place of a step run Start / Stop / Reset. Then the count and the display.
    void counting_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");

        // One second counted: 45 − 1 = 44 is shown.
        QTest::newRow("one second") << QStringLiteral("S 1") << 1 << QStringLiteral("44");
        QTest::newRow("no second yet") << QStringLiteral("S 0 0") << 0 << QStringLiteral("45");
        QTest::newRow("a late tick adds all seconds passed") << QStringLiteral("S 3") << 3 << QStringLiteral("42");
        // After 5 seconds the timer stops. The 20 seconds that pass while stopped are dropped,
        // then 2 more are counted: 5 + 2 = 7, and 45 − 7 = 38.
        QTest::newRow("stop keeps the count and the stopped time is lost")
            << QStringLiteral("S 5 P 20 S 2") << 7 << QStringLiteral("38");
        QTest::newRow("reset while running counts from now")
            << QStringLiteral("S 5 R 1") << 1 << QStringLiteral("44");
        // Reset clears the 5 seconds. The 9 seconds while stopped are ignored, and 2 are counted
        // after start: 45 − 2 = 43.
        QTest::newRow("reset while stopped, then start")
            << QStringLiteral("S 5 P R 9 S 2") << 2 << QStringLiteral("43");
        // At 45 seconds the timer stops itself. Start then begins again at 0, so one second shows
        // 44.
        QTest::newRow("start on a finished count begins at 0")
            << QStringLiteral("S 45 S 1") << 1 << QStringLiteral("44");
        QTest::newRow("start while running changes nothing")
            << QStringLiteral("S 4 S 1") << 5 << QStringLiteral("40");
        // The count goes on to 50, but the display stops at 00 and never goes negative.
        QTest::newRow("past the end shows 00") << QStringLiteral("S 50") << 50 << QStringLiteral("00");
        QTest::newRow("stop, start, reset as the test does")
            << QStringLiteral("S 30 P S R 2") << 2 << QStringLiteral("43");
    }

    void counting()
    {
        QFETCH(QString, steps);
        QFETCH(int, count);
        QFETCH(QString, shown);
        TdxfTimer t;
        // A do-nothing end handler for rows that reach 45 seconds, such as "S 45" and "S 50".
        t.OnEndOfTime = [] {};
        for (const QString &s : steps.split(QLatin1Char(' '))) {
            if (s == QLatin1String("S"))
                t.start();
            else if (s == QLatin1String("P"))
                t.stop();
            else if (s == QLatin1String("R"))
                t.reset();
            else {
                // Each number moves the clock, and one tick then reads it.
                now += s.toInt();
                t.tick();
            }
        }
        QCOMPARE(t.count(), count);
        QCOMPARE(t.text(), shown);
    }

    void acrossMidnight()
    {
        TdxfTimer t;
        // 86398 is two seconds before the 86400-second day wraps to 0. Moving to 1 spans three
        // seconds, so the count is 3 only if the difference is taken across the wrap.
        now = 86398;
        t.start();
        now = 1; // 86399, 0, 1
        t.tick();
        QCOMPARE(t.count(), 3);
        QCOMPARE(t.text(), QStringLiteral("42"));
    }

    void endStopsThenRaisesOnce()
    {
        TdxfTimer t;
        QList<bool> runningInHandler;
        t.OnEndOfTime = [&] { runningInHandler << t.running(); };
        t.start();
        now += 44;
        t.tick();
        // At 44 seconds the end has not come yet.
        QVERIFY(runningInHandler.isEmpty());
        now += 3; // the tick that passes the end comes late
        t.tick();
        // The handler sees running() as false: the timer stops before the end event is raised.
        QCOMPARE(runningInHandler, QList<bool>{false});
        QCOMPARE(t.text(), QStringLiteral("00"));
        now += 5;
        t.tick();
        t.tick();
        QCOMPARE(runningInHandler.size(), 1);
        // Ticks after the end add nothing and raise nothing, so the count stays at the 47 reached
        // by the late tick.
        QCOMPARE(t.count(), 47);
    }

    void handlerRestartsTheCountdown()
    {
        // What the test's end handler does: stop, start, reset; the next end comes 45 s later.
        TdxfTimer t;
        int ends = 0;
        // After stop, start and reset, the timer is running again at 0, so the display shows 45
        // right after the handler returns.
        t.OnEndOfTime = [&] {
            ++ends;
            t.stop();
            t.start();
            t.reset();
        };
        t.start();
        now += 45;
        t.tick();
        QCOMPARE(ends, 1);
        QVERIFY(t.running());
        QCOMPARE(t.text(), QStringLiteral("45"));
        now += 44;
        t.tick();
        QCOMPARE(ends, 1);
        now += 1;
        t.tick();
        QCOMPARE(ends, 2);
    }

    // The exception from the end handler becomes an error box, and the timer stays stopped because
    // it stopped before raising.
    void failingHandlerShowsTheErrorBoxAndStaysStopped()
    {
        labtest::DialogRecorder dialogs;
        TdxfTimer t;
        t.OnEndOfTime = [] { throw std::runtime_error("File not found"); };
        t.start();
        now += 45;
        t.tick();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("File not found.")});
        QVERIFY(!t.running());
    }

    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("endSec");
        QTest::addColumn<int>("endMin");
        QTest::addColumn<bool>("back");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("shown");
        // 45 − 36 = 9, shown as two digits: "09".
        QTest::newRow("ss counting back") << QStringLiteral("ss") << 45 << 0 << true << 36 << QStringLiteral("09");
        QTest::newRow("ss counting up") << QStringLiteral("ss") << 45 << 0 << false << 36 << QStringLiteral("36");
        // 1 minute and 30 seconds is 90 seconds. With no minute field, ss shows all 90.
        QTest::newRow("ss alone carries the minutes") << QStringLiteral("ss") << 30 << 1 << true << 0 << QStringLiteral("90");
        // 90 − 5 = 85 seconds, which is 1 minute 25 seconds.
        QTest::newRow("nn:ss") << QStringLiteral("nn:ss") << 30 << 1 << true << 5 << QStringLiteral("01:25");
        // Both nn and mm stand for minutes here: 2 minutes 5 seconds becomes 00:02:05.
        QTest::newRow("hh:mm:ss") << QStringLiteral("hh:mm:ss") << 5 << 2 << true << 0 << QStringLiteral("00:02:05");
        QTest::newRow("other characters kept") << QStringLiteral("ss сек") << 45 << 0 << true << 0 << QStringLiteral("45 сек");
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(int, endSec);
        QFETCH(int, endMin);
        QFETCH(bool, back);
        QFETCH(int, elapsed);
        QFETCH(QString, shown);
        TdxfTimer t;
        t.setFormat(format);
        t.setEndSec(endSec);
        t.setEndMin(endMin);
        t.setIsBack(back);
        t.start();
        now += elapsed;
        t.tick();
        QCOMPARE(t.text(), shown);
    }

    // No manual tick here. QTRY_COMPARE runs the event loop until the timer's own ticker has read
    // the moved clock.
    void theTickerChecksTheClockByItself()
    {
        TdxfTimer t;
        int ends = 0;
        t.OnEndOfTime = [&] { ++ends; };
        t.start();
        now += 2;
        QTRY_COMPARE(t.count(), 2);
        now += 43;
        QTRY_COMPARE(ends, 1);
        QVERIFY(!t.running());
    }

    void aChangedDigitRollsToItsValue()
    {
        TdxfTimer t;
        t.resize(125, 37);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        const QImage still = t.grab().toImage();
        t.start();
        now += 1;
        t.tick();
        QCOMPARE(t.text(), QStringLiteral("44")); // the value is there at once
        // The new value is set at once, and the roll animation follows it. tsPlain below turns the
        // animation off.
        QVERIFY(t.rolling());
        QTRY_VERIFY(!t.rolling());
        const QImage rolled = t.grab().toImage();
        QVERIFY(rolled != still);

        t.setTimerStyle(TdxfTimer::tsPlain);
        now += 1;
        t.tick();
        QVERIFY(!t.rolling());
    }

    void aquaWithAGreyBorder()
    {
        TdxfTimer t;
        t.resize(125, 37);
        const QImage img = t.grab().toImage();
        // Column 0 is the grey border and column 3 is already the aqua face. grab() works without
        // showing the widget.
        QCOMPARE(img.pixelColor(0, 18), QColor(128, 128, 128));
        QCOMPARE(img.pixelColor(3, 18), QColor(0, 255, 255));
    }
};

QTEST_MAIN(TestDxfTimer)
#include "tst_dxftimer.moc"
