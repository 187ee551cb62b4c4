// The track bar's event model: code assignments clamp and run OnChange nested
// only on a change; every change the user makes runs OnChange through the boundary.
#include "dialogrecorder.h"
#include "toolkit/trackbar.h"

#include <QtTest>

using toolkit::TTrackBar;

class TestTrackBar : public QObject {
    Q_OBJECT

private slots:
    void codeAssignmentClamps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("assigned");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("runs");
        // The range is -50 to 50. Assigning 51 clamps to 50, and assigning 1000 from 50 also
        // clamps to 50. That equals the position, so nothing runs.
        QTest::newRow("inside the range moves and runs") << 0 << 37 << 37 << 1;
        QTest::newRow("negative inside the range") << 5 << -3 << -3 << 1;
        QTest::newRow("same value runs nothing") << 12 << 12 << 12 << 0;
        QTest::newRow("below Min clamps to Min") << 0 << -80 << -50 << 1;
        QTest::newRow("above Max clamps to Max") << 0 << 51 << 50 << 1;
        QTest::newRow("clamped value equal to the position runs nothing") << 50 << 1000 << 50 << 0;
    }
    void codeAssignmentClamps()
    {
        QFETCH(int, start);
        QFETCH(int, assigned);
        QFETCH(int, expected);
        QFETCH(int, runs);
        TTrackBar bar;
        bar.setMin(-50);
        bar.setMax(50);
        bar.setPosition(start);
        QStringList log;
        // The handler is set after the start position, so the start assignment logs nothing.
        bar.OnChange = [&] { log << QStringLiteral("change %1").arg(bar.position()); };
        bar.setPosition(assigned);
        log << QStringLiteral("after");
        QCOMPARE(bar.position(), expected);
        QStringList want;
        if (runs)
            want << QStringLiteral("change %1").arg(expected);
        want << QStringLiteral("after"); // the handler has finished inside the assignment
        QCOMPARE(log, want);
    }

    // Narrowing the bounds pulls the position inside them. setMax(50) moves 80 to 50, and
    // setMin(60) above the maximum raises both the maximum and the position to 60. OnChange never
    // runs for any of this.
    void boundsBringThePositionInQuietly()
    {
        TTrackBar bar;
        bar.setMax(100);
        bar.setPosition(80);
        int runs = 0;
        bar.OnChange = [&] { ++runs; };
        bar.setMax(50);
        QCOMPARE(bar.position(), 50);
        bar.setMin(60);
        QCOMPARE(bar.position(), 60);
        QCOMPARE(bar.max(), 60);
        QCOMPARE(runs, 0);
    }

    void keysMoveAndRunForEveryChange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // An arrow key moves one line and a page key moves two. Page Up moves toward Min and Page
        // Down toward Max. Home goes to Min, which is 0 here because only the maximum was set.
        QTest::newRow("right arrow a line up") << 10 << int(Qt::Key_Right) << 11;
        QTest::newRow("down arrow a line up") << 10 << int(Qt::Key_Down) << 11;
        QTest::newRow("left arrow a line down") << 10 << int(Qt::Key_Left) << 9;
        QTest::newRow("up arrow a line down") << 10 << int(Qt::Key_Up) << 9;
        QTest::newRow("page down a page up") << 10 << int(Qt::Key_PageDown) << 12;
        QTest::newRow("page up a page down") << 10 << int(Qt::Key_PageUp) << 8;
        QTest::newRow("home to Min") << 10 << int(Qt::Key_Home) << 0;
        QTest::newRow("end to Max") << 10 << int(Qt::Key_End) << 100;
        QTest::newRow("right arrow at Max stays") << 100 << int(Qt::Key_Right) << 100;
        QTest::newRow("page up near Min clamps") << 1 << int(Qt::Key_PageUp) << 0;
    }
    void keysMoveAndRunForEveryChange()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        TTrackBar bar;
        bar.setMax(100);
        bar.setPosition(start);
        bar.resize(213, 31);
        QList<int> seen;
        bar.OnChange = [&] { seen << bar.position(); };
        QTest::keyClick(&bar, Qt::Key(key));
        QCOMPARE(bar.position(), expected);
        // OnChange runs once when the key changed the position, and not at all when the position
        // stayed.
        QCOMPARE(seen, expected == start ? QList<int>{} : QList<int>{expected});
    }

    void dragRunsForEveryChangeAndChannelClickPages()
    {
        TTrackBar bar;
        bar.setMax(100);
        bar.resize(213, 31);
        QList<int> seen;
        bar.OnChange = [&] { seen << bar.position(); };
        // Thumb at 0 sits at the left end; drag it in small steps to the right end and beyond.
        const int y = 15;
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, y));
        // The drag runs past the widget's width of 213. The position stops at Max, and later moves
        // that do not change it run no handler.
        for (int x = 10; x <= 260; x += 2)
            QTest::mouseMove(&bar, QPoint(x, y));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(260, y));
        QCOMPARE(bar.position(), 100);
        QVERIFY(seen.size() > 50);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i] != seen[i - 1]); // one run per change, never for an unchanged position
        QCOMPARE(seen.last(), 100);

        seen.clear();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(20, y)); // left of the thumb: a page down
        // A click left of the thumb at 100 pages down by two, to 98.
        QCOMPARE(bar.position(), 98);
        QCOMPARE(seen, QList<int>{98});
    }

    void userMoveFailureShowsTheErrorBox()
    {
        labtest::DialogRecorder dialogs;
        TTrackBar bar;
        bar.setMax(100);
        bar.OnChange = [] { throw std::runtime_error("Disk full"); };
        // The exception thrown by OnChange during a user move is shown as an error box, with a
        // full stop added to its text. The move itself stays done.
        bar.moveByUser(30);
        QCOMPARE(bar.position(), 30); // the move stays done
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Disk full.")});
        // Moving to the same position again changes nothing, so OnChange does not run and no
        // second box is shown.
        bar.moveByUser(30);
        QCOMPARE(dialogs.requests.size(), 1);
    }
};

QTEST_MAIN(TestTrackBar)
#include "tst_trackbar.moc"
