// The speed button: a user click toggles Down by the group rules and then runs
// OnClick; Down set by code runs nothing; the glyph follows the state.
#include "dialogrecorder.h"
#include "toolkit/speedbutton.h"

#include <QtTest>

using toolkit::TSpeedButton;

namespace {

// Fills an 18x18 pixmap with one colour, so every pixel the glyph covers reads as exactly that
// colour.
QPixmap filled(QColor colour)
{
    QPixmap pm(18, 18);
    pm.fill(colour);
    return pm;
}

} // namespace

class TestSpeedButton : public QObject {
    Q_OBJECT

private slots:
    void userClickTogglesThenRuns_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("allowAllUp");
        QTest::addColumn<bool>("downBefore");
        QTest::addColumn<bool>("downAfter");
        QTest::newRow("toggle, up goes down") << 1 << true << false << true;
        QTest::newRow("toggle with all up allowed, down goes up") << 1 << true << true << false;
        QTest::newRow("group without all up, down stays down") << 1 << false << true << true;
        // With group 0 the click leaves Down false: no toggle, but OnClick still runs and sees
        // false.
        QTest::newRow("group 0 is a plain button") << 0 << true << false << false;
    }
    void userClickTogglesThenRuns()
    {
        QFETCH(int, group);
        QFETCH(bool, allowAllUp);
        QFETCH(bool, downBefore);
        QFETCH(bool, downAfter);
        TSpeedButton b;
        b.setGroupIndex(group);
        // AllowAllUp is true while the start state is set, so downBefore is reached whatever the
        // row's own AllowAllUp. Only the click then runs under the row's value.
        b.setAllowAllUp(true);
        b.setDown(downBefore);
        b.setAllowAllUp(allowAllUp);
        b.setCaption(QStringLiteral("Выкл."));
        b.resize(65, 25);
        QList<bool> seen;
        // The lambda captures b by reference and records down() at the moment OnClick runs.
        // Expecting exactly one entry shows the handler ran once, after the toggle.
        b.OnClick = [&] { seen << b.down(); };
        // The point (30, 12) lies inside the 65x25 button, so this counts as a click on it.
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(30, 12));
        QCOMPARE(b.down(), downAfter);
        QCOMPARE(seen, QList<bool>{downAfter}); // the handler reads the new state
        QCOMPARE(b.caption(), QStringLiteral("Выкл."));
    }

    void releaseOutsideDoesNothing()
    {
        TSpeedButton b;
        b.setGroupIndex(1);
        b.setAllowAllUp(true);
        b.resize(65, 25);
        int runs = 0;
        b.OnClick = [&] { ++runs; };
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(30, 12));
        // The release at x = 100 is past the 65-pixel width. The test expects neither a toggle nor
        // a handler run.
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(100, 12));
        QVERIFY(!b.down());
        QCOMPARE(runs, 0);
    }

    void codeSetsDownWithoutHandlerAndReleasesTheGroup()
    {
        QWidget parent;
        TSpeedButton a(&parent), b(&parent), other(&parent);
        for (auto *x : {&a, &b}) {
            x->setGroupIndex(1);
            x->setAllowAllUp(true);
        }
        other.setGroupIndex(2);
        other.setDown(true);
        int runs = 0;
        // One counter is shared by all three handlers, so any code change that runs an OnClick
        // shows up as runs > 0.
        a.OnClick = b.OnClick = other.OnClick = [&] { ++runs; };
        a.setDown(true);
        QVERIFY(a.down());
        b.setDown(true);
        // Setting b down releases a, which shares group 1 with it, but leaves other, in group 2,
        // down.
        QVERIFY(!a.down() && b.down() && other.down());
        // With AllowAllUp true, code may put the last down button of a group up, leaving the group
        // all up.
        b.setDown(false);
        QVERIFY(!b.down());
        QCOMPARE(runs, 0);
    }

    void glyphLitWhileDown()
    {
        TSpeedButton b;
        b.setGroupIndex(1);
        b.setAllowAllUp(true);
        b.setGlyph(filled(Qt::blue));
        b.setGlyphDown(filled(Qt::red));
        b.resize(65, 25);
        // The glyph is expected to cover the centre of the 65x25 button, so the centre pixel of a
        // fresh grab shows which glyph is painted.
        auto centre = [&] { return b.grab().toImage().pixelColor(b.width() / 2, b.height() / 2); };
        QCOMPARE(centre(), QColor(Qt::blue));
        b.setDown(true);
        // Only the red and blue channels are checked, so the test holds whenever the down glyph
        // rather than the up glyph is drawn.
        QCOMPARE(centre().red(), 255);
        QCOMPARE(centre().blue(), 0);
    }

    void failingHandlerShowsTheErrorBox()
    {
        labtest::DialogRecorder dialogs;
        TSpeedButton b;
        b.setGroupIndex(1);
        b.setAllowAllUp(true);
        b.OnClick = [] { throw std::runtime_error("File access denied"); };
        // click() takes the user path. The toggle comes before the handler throws, so Down stays
        // true.
        b.click();
        QVERIFY(b.down());
        // The recorded box text is the exception message followed by a full stop.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("File access denied.")});
    }
};

QTEST_MAIN(TestSpeedButton)
#include "tst_speedbutton.moc"
