// The bench's single steps: the power button and its refusals, the two track
// bars and the meters, the caption rule of the switches, S1's set-ups, the
// re-unbalances of S3 and S4, S5's two thirds, the conversions of S2 and S5,
// and the number texts of the measurements.
#include "benchfixture.h"

using namespace benchtest;

// Each slot builds its own Bench and checks only what the controls show after clicks, track-bar
// moves and queued draws. Expected texts are written with a decimal comma, and rows that need a
// point switch the separator inside the test. No test depends on another: the bench is fresh, and
// the separator is put back after every slot.
class TestBench : public QObject {
    Q_OBJECT

    QChar separator_;

private slots:
    // setDecimalSeparator returns the separator it replaces. Keeping that value in separator_ lets
    // cleanup restore it even after a test has switched to the point.
    void init() { separator_ = toolkit::setDecimalSeparator(QLatin1Char(',')); }
    void cleanup() { toolkit::setDecimalSeparator(separator_); }

    // The state before any handler has run: all nine switches off with no IS overlay, the
    // track-bar ranges, both meters grey, the power up, and the labels and captions as designed.
    void designState()
    {
        Bench t;
        for (int n = 1; n <= 9; ++n) {
            QVERIFY(!t.sw(n)->checked());
            QVERIFY(!t.shown(QStringLiteral("IS%1").arg(n).toLatin1().constData()));
        }
        // The length check makes a lost or added trailing blank fail with a count, which is easier
        // to read than a string difference.
        QCOMPARE(t.sw(6)->caption(), u("S6 Uвх     ")); // five blanks until the handler first runs
        QCOMPARE(t.sw(6)->caption().size(), 11);
        QCOMPARE(t.sw(7)->caption(), u("S7 Uвх"));
        QCOMPARE(t.sw(1)->caption(), u("S1 выкл."));
        QCOMPARE(t.tb1()->min(), -50);
        QCOMPARE(t.tb1()->max(), 50);
        QCOMPARE(t.tb2()->min(), 0);
        QCOMPARE(t.tb2()->max(), 100);
        QCOMPARE(t.v1()->color(), kGrey);
        QCOMPARE(t.v2()->color(), kGrey);
        QVERIFY(!t.power()->down());
        QCOMPARE(t.power()->caption(), u("Выкл."));
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(t.cb(n)->groupIndex(), 0);
        QVERIFY(!t.shown("Label20") && !t.shown("Label21") && !t.shown("Label22"));
        // Apostrophes in the form where the handlers write backticks.
        QCOMPARE(t.label("Label12"), u("U'вых = "));
        QCOMPARE(t.label("Label13"), u("U''вых = "));
        QCOMPARE(t.label("Label7"), u("U'1 = "));
        QCOMPARE(t.label("Label9"), u("U''1 = "));
        QCOMPARE(t.label("Label4"), u("U вых.г. = "));
        QCOMPARE(t.label("LR9"), u("R4 =  1 КОм"));
        QCOMPARE(t.cb(6)->caption(), u("Коэфициент ослабления с.с."));

        // Two clicks leave S6 off again, so the caption compared next is the one its handler
        // writes. It differs from the designed caption only by the five blanks, which shows the
        // handler rewrites the caption.
        t.sw(6)->click();
        t.sw(6)->click();
        QCOMPARE(t.sw(6)->caption(), u("S6 Uвх"));
    }

    // One row per switch with the power off, plus S8 and S9 on a powered bench. The on and off
    // columns hold the caption each position must show. S6 and S7 name Uвых and Uвх where the
    // other switches say вкл. and выкл.
    void captionRule_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("powered");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        const char *const on[] = {"S1 вкл.", "S2 вкл.", "S3 вкл.", "S4 вкл.", "S5 вкл.", "S6 Uвых", "S7 Uвых", "S8 вкл.", "S9 вкл."};
        const char *const off[] = {"S1 выкл.", "S2 выкл.", "S3 выкл.", "S4 выкл.", "S5 выкл.", "S6 Uвх", "S7 Uвх", "S8 выкл.", "S9 выкл."};
        for (int n = 1; n <= 9; ++n)
            QTest::addRow("S%d, power off", n) << n << false << u(on[n - 1]) << u(off[n - 1]);
        QTest::newRow("S8, power on") << 8 << true << u(on[7]) << u(off[7]);
        QTest::newRow("S9, power on") << 9 << true << u(on[8]) << u(off[8]);
    }
    // Clicks the switch twice. After each click, the caption and the IS<n> overlay must match
    // checked() as read back, not an assumed state. After the pair, the pattern, both meter
    // captions and the power state must equal their values before, with no dialog and no
    // unexpected draw.
    void captionRule()
    {
        QFETCH(int, n);
        QFETCH(bool, powered);
        QFETCH(QString, on);
        QFETCH(QString, off);
        Bench t;
        // Reaches a powered bench the same way the gain row of powerAccepted does: box 1, switches
        // 011111100 and powerOn(30).
        if (powered) {
            t.setBoxes("1");
            t.setSwitches("011111100");
            t.powerOn(30);
        }
        const QString before = t.pattern();
        const QString v1 = t.v1()->caption(), v2 = t.v2()->caption();
        // The Latin-1 copy is held in a QByteArray so that its constData stays valid for both
        // shown() calls below.
        const QByteArray overlayName = QStringLiteral("IS%1").arg(n).toLatin1();
        t.sw(n)->click();
        const bool nowOn = t.sw(n)->checked();
        QCOMPARE(t.sw(n)->caption(), nowOn ? on : off);
        QCOMPARE(t.shown(overlayName.constData()), nowOn);
        t.sw(n)->click();
        QCOMPARE(t.sw(n)->caption(), t.sw(n)->checked() ? on : off);
        QCOMPARE(t.shown(overlayName.constData()), t.sw(n)->checked());
        QCOMPARE(t.pattern(), before);
        QCOMPARE(t.v1()->caption(), v1);
        QCOMPARE(t.v2()->caption(), v2);
        QCOMPARE(t.power()->down(), powered);
        QVERIFY(t.dialogs.requests.isEmpty());
        QCOMPARE(t.draws.unexpected, 0);
    }

    void powerRefused_data()
    {
        QTest::addColumn<QString>("boxesAtPowerOn");
        QTest::addColumn<bool>("grey");
        // Every row first lights V2 with the power off (S1 on in the input-resistance set-up).
        QTest::newRow("no box ticked: the meters keep their colours") << QString() << false;
        QTest::newRow("two boxes ticked: the meters keep their colours") << QStringLiteral("45") << false;
        QTest::newRow("one box, wrong switches: both meters grey") << QStringLiteral("4") << true;
    }
    // First lights V2 with the power off: box 4, switches 011111100, a queued input of 62, and an
    // S1 click, which reads "6,2" in lime. Moving tb1 to -12 makes V1 read "- 1,2". The boxes are
    // then changed and the power is clicked. The error must be raised while the power still shows
    // down. Afterwards the power is up and V1 grey, and V2 turns grey only in the single-box row.
    // Both captions and the tb1 position stay as they were.
    void powerRefused()
    {
        QFETCH(QString, boxesAtPowerOn);
        QFETCH(bool, grey);
        Bench t;
        t.setBoxes("4");
        t.setSwitches("011111100");
        t.draws.input(62);
        t.sw(1)->click();
        QCOMPARE(t.v2()->color(), kLime);
        QCOMPARE(t.v2()->caption(), QStringLiteral("6,2"));
        t.tb1()->moveByUser(-12);
        t.setBoxes(boxesAtPowerOn.toLatin1().constData());

        bool downWhileShown = false;
        // The recorder calls onDialog while the dialog is being requested. That is the only moment
        // the button's state during the message can be seen, because it is up again once click()
        // returns.
        t.dialogs.onDialog = [&](const toolkit::DialogRequest &) { downWhileShown = t.power()->down(); };
        t.power()->click();
        QCOMPARE(t.dialogs.texts(), QStringList{u("Неправильно установлены тумблеры.")});
        QCOMPARE(t.dialogs.requests.front().kind, toolkit::DialogKind::Error);
        QVERIFY(downWhileShown);
        QVERIFY(!t.power()->down());
        QCOMPARE(t.v1()->color(), kGrey);
        QCOMPARE(t.v2()->color(), grey ? kGrey : kLime);
        QCOMPARE(t.v1()->caption(), QStringLiteral("- 1,2"));
        QCOMPARE(t.v2()->caption(), QStringLiteral("6,2"));
        QCOMPARE(t.tb1()->position(), -12);
        QCOMPARE(t.draws.unexpected, 0);
    }

    // draw is given to powerOn and must become tb1's position. reading is that draw in tenths, for
    // example 37 gives "3,7". The offset row moves tb1 from -20 to 0, and the common-mode row from
    // 50 to 49.
    void powerAccepted_data()
    {
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("switches");
        QTest::addColumn<int>("balanceBefore");
        QTest::addColumn<int>("draw");
        QTest::addColumn<QString>("reading");
        QTest::newRow("gain: 011111100") << QStringLiteral("1") << QStringLiteral("011111100") << 0 << 37 << QStringLiteral("3,7");
        QTest::newRow("offset: 011111000, controls anywhere") << QStringLiteral("2") << QStringLiteral("011111000") << -20 << 0 << QStringLiteral("0,0");
        QTest::newRow("input currents: draw equal to the position") << QStringLiteral("3") << QStringLiteral("011111000") << 25 << 25 << QStringLiteral("2,5");
        QTest::newRow("common mode: the highest draw") << QStringLiteral("6") << QStringLiteral("011111100") << 50 << 49 << QStringLiteral("4,9");
    }
    void powerAccepted()
    {
        QFETCH(QString, boxes);
        QFETCH(QString, switches);
        QFETCH(int, balanceBefore);
        QFETCH(int, draw);
        QFETCH(QString, reading);
        Bench t;
        t.setBoxes(boxes.toLatin1().constData());
        t.setSwitches(switches.toLatin1().constData());
        t.tb1()->moveByUser(balanceBefore);
        t.tb2()->moveByUser(60);
        // Without the "X", the input-currents row (25 drawn at 25) could pass on the caption the
        // earlier move had left. The "X" proves powerOn writes the reading itself.
        t.v1()->setCaption(QStringLiteral("X")); // the reading comes also when the draw moves nothing
        t.powerOn(draw);
        QVERIFY(t.dialogs.requests.isEmpty());
        QVERIFY(t.power()->down());
        QCOMPARE(t.v1()->color(), kLime);
        QCOMPARE(t.v1()->caption(), reading);
        QCOMPARE(t.tb1()->position(), draw);
        QCOMPARE(t.v2()->color(), kGrey); // V2 stays dark and empty
        QCOMPARE(t.v2()->caption(), QString());
        QCOMPARE(t.draws.left(), 0);

        // The student switches off: both dark, texts kept; on again draws anew.
        t.power()->click();
        QCOMPARE(t.v1()->color(), kGrey);
        QCOMPARE(t.v1()->caption(), reading);
        // A second power-on with 11 must read "1,1", so each power-on takes a new draw instead of
        // reusing the first.
        t.powerOn(11);
        QCOMPARE(t.v1()->caption(), QStringLiteral("1,1"));
        QCOMPARE(t.v1()->color(), kLime);
    }

    // Negative positions read with "- " in front of the tenths. So -3 gives "- 0,3", -50 gives "-
    // 5,0", and 7 gives "0,7".
    void balanceReading_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("powered");
        QTest::addColumn<QString>("reading");
        QTest::newRow("-50") << -50 << false << QStringLiteral("- 5,0");
        QTest::newRow("-3") << -3 << false << QStringLiteral("- 0,3");
        QTest::newRow("-1 with the power on") << -1 << true << QStringLiteral("- 0,1");
        QTest::newRow("0") << 0 << true << QStringLiteral("0,0");
        QTest::newRow("7") << 7 << false << QStringLiteral("0,7");
        QTest::newRow("50") << 50 << false << QStringLiteral("5,0");
    }
    // The start position is made to differ from the target, so that moveByUser is a real change.
    // For a target of 0, the powered bench is drawn to 14 and the unpowered one moved to 5.
    // Otherwise both start at 0. The meter's colour follows only the power: lime when on, grey
    // when off.
    void balanceReading()
    {
        QFETCH(int, position);
        QFETCH(bool, powered);
        QFETCH(QString, reading);
        Bench t;
        if (powered) {
            t.setBoxes("2");
            t.setSwitches("011111000");
            t.powerOn(position == 0 ? 14 : 0);
        } else {
            t.tb1()->moveByUser(position == 0 ? 5 : 0);
        }
        t.tb1()->moveByUser(position);
        QCOMPARE(t.v1()->caption(), reading);
        QCOMPARE(t.v1()->color(), powered ? kLime : kGrey);
    }

    // The labels column shows which label takes the tb2 reading for each box. Box 1 or no box
    // writes "U вых = ". Box 5 writes the backtick prefix into Label12. Boxes 4 and 6 together
    // fill Label12 and also Label4, whose prefix "Uвых.г. = " has no space. With the power or S1
    // off, V2 stays "0,0" and the labels stay as designed.
    void inputControl_data()
    {
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<int>("change"); // 0 as set up, 1 power off, 2 S1 off
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<QStringList>("labels"); // Label2, Label12, Label4
        const QStringList design{u("U вых = "), u("U'вых = "), u("U вых.г. = ")};
        QTest::newRow("gain box at 100") << QStringLiteral("1") << 0 << 100 << QStringLiteral("10,0")
                                         << QStringList{u("U вых = 10,0 B"), design[1], design[2]};
        QTest::newRow("no box ticked") << QString() << 0 << 33 << QStringLiteral("3,3")
                                       << QStringList{u("U вых = 3,3 B"), design[1], design[2]};
        QTest::newRow("input resistance and common mode at 55") << QStringLiteral("46") << 0 << 55 << QStringLiteral("5,5")
                                                                << QStringList{design[0], u("U`вых = 5,5 B"), u("Uвых.г. = 5,5 B")};
        QTest::newRow("output resistance at 8") << QStringLiteral("5") << 0 << 8 << QStringLiteral("0,8")
                                                << QStringList{design[0], u("U`вых = 0,8 B"), design[2]};
        QTest::newRow("power off: nothing") << QStringLiteral("1") << 1 << 40 << QStringLiteral("0,0") << design;
        QTest::newRow("S1 off: nothing") << QStringLiteral("1") << 2 << 40 << QStringLiteral("0,0") << design;
    }
    // powerWithS1On leaves V2 at "0,0", as checked first. The box change and the optional power or
    // S1 click come before the tb2 move, so the move alone decides what is read. For example, 100
    // gives "10,0".
    void inputControl()
    {
        QFETCH(QString, boxes);
        QFETCH(int, change);
        QFETCH(int, position);
        QFETCH(QString, v2);
        QFETCH(QStringList, labels);
        Bench t;
        powerWithS1On(t, "1");
        QCOMPARE(t.v2()->caption(), QStringLiteral("0,0"));
        if (change == 1)
            t.power()->click();
        if (change == 2)
            t.sw(1)->click();
        t.setBoxes(boxes.toLatin1().constData());
        t.tb2()->moveByUser(position);
        QCOMPARE(t.v2()->caption(), v2);
        QCOMPARE(t.v2()->color(), kGrey); // no test of the input control sets a colour
        QCOMPARE((QStringList{t.label("Label2"), t.label("Label12"), t.label("Label4")}), labels);
    }

    // inputs are the input draws queued before the S1 click, consumed in order. With boxes 1 and
    // 6, 45 fills Label2 and then 57 fills Label4, and V2 ends on the last draw, "5,7". An empty
    // boxesAtPowerOn keeps the power off for the whole row.
    void switchOneSetUps_data()
    {
        QTest::addColumn<QString>("boxesAtPowerOn"); // empty: the power stays off
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<bool>("balanced");
        QTest::addColumn<QList<int>>("inputs"); // the draws of the input
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QStringList>("labels"); // Label2, Label12, Label4
        const QStringList design{u("U вых = "), u("U'вых = "), u("U вых.г. = ")};
        QTest::newRow("power off, no input-resistance box: caption and overlay only")
            << QString() << QStringLiteral("1") << true << QList<int>{} << 1 << u("S1 вкл.") << true << QString() << kGrey << design;
        QTest::newRow("gain set-up: V2 lit with a random input")
            << QStringLiteral("1") << QStringLiteral("1") << true << QList<int>{45} << 1 << u("S1 вкл.") << true
            << QStringLiteral("4,5") << kLime << QStringList{u("U вых = 4,5 B"), design[1], design[2]};
        QTest::newRow("gain set-up unbalanced: shown off, V2 dark")
            << QStringLiteral("1") << QStringLiteral("1") << false << QList<int>{} << 1 << u("S1 выкл.") << false
            << QStringLiteral("0,0") << kGrey << design;
        QTest::newRow("power on, S1 switched on and off again")
            << QStringLiteral("1") << QStringLiteral("1") << true << QList<int>{45} << 2 << u("S1 выкл.") << false
            << QStringLiteral("0,0") << kGrey << QStringList{u("U вых = 4,5 B"), design[1], design[2]};
        QTest::newRow("power off, input-resistance set-up lights V2")
            << QString() << QStringLiteral("4") << true << QList<int>{62} << 1 << u("S1 вкл.") << true
            << QStringLiteral("6,2") << kLime << QStringList{design[0], u("U`вых = 6,2 B"), design[2]};
        QTest::newRow("output-resistance set-up")
            << QStringLiteral("5") << QStringLiteral("5") << true << QList<int>{9} << 1 << u("S1 вкл.") << true
            << QStringLiteral("0,9") << kLime << QStringList{design[0], u("U`вых = 0,9 B"), design[2]};
        QTest::newRow("common-mode set-up: its own prefix replaces the input control's")
            << QStringLiteral("6") << QStringLiteral("6") << true << QList<int>{57} << 1 << u("S1 вкл.") << true
            << QStringLiteral("5,7") << kLime << QStringList{design[0], design[1], u("U вых.г. = 5,7 B")};
        QTest::newRow("gain and common-mode boxes: two set-ups, two draws")
            << QStringLiteral("1") << QStringLiteral("16") << true << QList<int>{45, 57} << 1 << u("S1 вкл.") << true
            << QStringLiteral("5,7") << kLime << QStringList{u("U вых = 4,5 B"), design[1], u("U вых.г. = 5,7 B")};
    }
    // In the unbalanced row, tb1 is left at the 30 it was drawn to. The S1 click then leaves the
    // switch checked while its caption reads off, its overlay is hidden and V2 stays dark at
    // "0,0", as the asserts below require.
    void switchOneSetUps()
    {
        QFETCH(QString, boxesAtPowerOn);
        QFETCH(QString, boxes);
        QFETCH(bool, balanced);
        QFETCH(QList<int>, inputs);
        QFETCH(int, clicks);
        QFETCH(QString, caption);
        QFETCH(bool, overlay);
        QFETCH(QString, v2);
        QFETCH(QColor, colour);
        QFETCH(QStringList, labels);
        Bench t;
        t.setSwitches("011111100");
        if (!boxesAtPowerOn.isEmpty()) {
            t.setBoxes(boxesAtPowerOn.toLatin1().constData());
            t.powerOn(30);
        }
        // Balanced rows bring tb1 to 0 before the click, whether or not the power was switched on.
        if (balanced)
            t.tb1()->moveByUser(0);
        t.setBoxes(boxes.toLatin1().constData());
        for (int draw : inputs)
            t.draws.input(draw);
        for (int i = 0; i < clicks; ++i)
            t.sw(1)->click();
        QCOMPARE(t.sw(1)->checked(), clicks == 1);
        QCOMPARE(t.sw(1)->caption(), caption);
        QCOMPARE(t.shown("IS1"), overlay);
        QCOMPARE(t.v2()->caption(), v2);
        QCOMPARE(t.v2()->color(), colour);
        QCOMPARE((QStringList{t.label("Label2"), t.label("Label12"), t.label("Label4")}), labels);
        // tb2 must end at the last queued input, or at 0 when no input was queued.
        QCOMPARE(t.tb2()->position(), inputs.isEmpty() ? 0 : inputs.last());
        QCOMPARE(t.power()->down(), !boxesAtPowerOn.isEmpty());
        QVERIFY(t.dialogs.requests.isEmpty());
        QCOMPARE(t.draws.left(), 0);
        QCOMPARE(t.draws.unexpected, 0);
    }

    // setup selects one of the branches in reUnbalance. A draw of -1 queues no balance draw, and
    // then neither tb1 nor V1 may change. The colour is grey only in setup 5, where the power
    // never goes on.
    void reUnbalance_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("draw"); // -1: no re-unbalance
        QTest::addColumn<QColor>("colour");
        QTest::newRow("S3 off in 01x111000") << 1 << 3 << 33 << kLime;
        QTest::newRow("S3 on again in 01x111000") << 2 << 3 << 21 << kLime;
        QTest::newRow("S3 unbalanced: nothing") << 3 << 3 << -1 << kLime;
        QTest::newRow("S4 off in 010011100 with the input-resistance box") << 4 << 4 << 44 << kLime;
        QTest::newRow("S4 on with S2 off, S5 on, the power off") << 5 << 4 << 17 << kGrey;
        QTest::newRow("a draw of 0 keeps the balance and still reads") << 1 << 3 << 0 << kLime;
    }
    // Setups 1 to 3 power on box 3 with switches 011111000 at 20. Setup 2 first balances, then
    // queues 5 and clicks S3 off, so the row's own click turns S3 on again. Setups 1 and 2 end
    // balanced at 0. Setup 3 stays at 20 and expects no re-unbalance. Setup 4 turns S3 off, as the
    // pattern check shows, so the row clicks S4.
    void reUnbalance()
    {
        QFETCH(int, setup);
        QFETCH(int, clicked);
        QFETCH(int, draw);
        QFETCH(QColor, colour);
        Bench t;
        switch (setup) {
        case 1:
        case 2:
        case 3:
            t.setBoxes("3");
            t.setSwitches("011111000");
            t.powerOn(20);
            if (setup == 2) {
                t.tb1()->moveByUser(0);
                t.draws.balance(5);
                t.sw(3)->click();
            }
            if (setup != 3)
                t.tb1()->moveByUser(0);
            break;
        case 4:
            t.setBoxes("4");
            t.setSwitches("011111100");
            t.powerOn(20);
            t.sw(3)->click();
            t.tb1()->moveByUser(0);
            QCOMPARE(t.pattern(), QStringLiteral("010111100"));
            break;
        case 5:
            t.setSwitches("000010000");
            break;
        }
        // For a draw of 0 from position 0, tb1 does not move. Only the replaced "X" then shows
        // that the reading was written.
        t.v1()->setCaption(QStringLiteral("X"));
        const int before = t.tb1()->position();
        if (draw >= 0)
            t.draws.balance(draw);
        t.sw(clicked)->click();
        if (draw >= 0) {
            QCOMPARE(t.tb1()->position(), draw);
            // The expected text comes from the form's own TenthsText, so this compare tracks that
            // function's format.
            QCOMPARE(t.v1()->caption(), TenthsOf(draw));
        } else {
            QCOMPARE(t.tb1()->position(), before);
            QCOMPARE(t.v1()->caption(), QStringLiteral("X"));
        }
        QCOMPARE(t.v1()->color(), colour);
        QVERIFY(t.dialogs.requests.isEmpty());
        QCOMPARE(t.draws.unexpected, 0);
    }

    // after is before times 2/3 to five decimals: 7,3 gives 4,86667, 10,0 gives 6,66667, and 0,0
    // gives 0,00000. Switching off twice applies the factor to the already converted 4,86667, so
    // it ends at 3,24445, the same as the row that starts there.
    void twoThirds_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("after");
        const QChar comma = QLatin1Char(','), point = QLatin1Char('.');
        QTest::newRow("7,3") << comma << QStringLiteral("7,3") << 1 << QStringLiteral("4,86667");
        QTest::newRow("0,0") << comma << QStringLiteral("0,0") << 1 << QStringLiteral("0,00000");
        QTest::newRow("10,0") << comma << QStringLiteral("10,0") << 1 << QStringLiteral("6,66667");
        // 4,86667 * 2 / 3 = 3,2444466..., which rounds up at the fifth decimal.
        QTest::newRow("4,86667 rounds to 3,24445") << comma << QStringLiteral("4,86667") << 1 << QStringLiteral("3,24445");
        QTest::newRow("7,3 switched off twice") << comma << QStringLiteral("7,3") << 2 << QStringLiteral("3,24445");
        QTest::newRow("point separator") << point << QStringLiteral("7.3") << 1 << QStringLiteral("4.86667");
    }
    // prepareTwoThirds leaves S5 on, so the first click switches it off and converts. When times
    // is 2, each later round clicks it on, which changes nothing, and off again, which converts
    // the caption already rewritten. The separator is set after prepareTwoThirds, so the set-up
    // runs under the comma.
    void twoThirds()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, before);
        QFETCH(int, times);
        QFETCH(QString, after);
        Bench t;
        prepareTwoThirds(t);
        toolkit::setDecimalSeparator(separator);
        t.v2()->setCaption(before);
        const QColor colour = t.v2()->color();
        for (int i = 0; i < times; ++i) {
            if (i > 0)
                t.sw(5)->click(); // on: nothing
            t.sw(5)->click();     // off: 1000011xx
        }
        QCOMPARE(t.v2()->caption(), after);
        QCOMPARE(t.v2()->color(), colour);
        QVERIFY(t.dialogs.requests.isEmpty());
    }

    // The error text quotes the unconverted reading. "0,0" converts under the comma, so that row
    // expects no box. An empty reading fails under either separator.
    void conversionErrors_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("error"); // empty: no box
        const QChar comma = QLatin1Char(','), point = QLatin1Char('.');
        QTest::newRow("S2 on, point separator, \"0,0\"") << 2 << point << QStringLiteral("0,0")
                                                        << QStringLiteral("'0,0' is not a valid floating point value.");
        QTest::newRow("S2 on, comma separator, \"0,0\"") << 2 << comma << QStringLiteral("0,0") << QString();
        QTest::newRow("S2 on, empty reading") << 2 << comma << QString()
                                              << QStringLiteral("'' is not a valid floating point value.");
        QTest::newRow("S5 off, point separator, \"7,3\"") << 5 << point << QStringLiteral("7,3")
                                                         << QStringLiteral("'7,3' is not a valid floating point value.");
        QTest::newRow("S5 off, empty reading") << 5 << comma << QString()
                                               << QStringLiteral("'' is not a valid floating point value.");
    }
    // The conversion error leaves V2's text as it was and the power down. The asserts after it
    // show that the switch's own step ran before the failed conversion.
    void conversionErrors()
    {
        QFETCH(int, clicked);
        QFETCH(QChar, separator);
        QFETCH(QString, reading);
        QFETCH(QString, error);
        Bench t;
        prepareTwoThirds(t);
        if (clicked == 2) {
            t.sw(7)->click(); // 100011000: switching S2 on gives 1100110xx
        }
        toolkit::setDecimalSeparator(separator);
        t.v2()->setCaption(reading);
        t.sw(clicked)->click();
        QCOMPARE(t.dialogs.texts(), error.isEmpty() ? QStringList{} : QStringList{error});
        if (!error.isEmpty())
            QCOMPARE(t.dialogs.requests.front().kind, toolkit::DialogKind::Error);
        QCOMPARE(t.v2()->caption(), reading);
        // The switch's own step stands: caption and overlay already show the new position.
        const bool on = clicked == 2;
        QCOMPARE(t.sw(clicked)->checked(), on);
        QCOMPARE(t.sw(clicked)->caption(), QStringLiteral("S%1 ").arg(clicked) + (on ? u("вкл.") : u("выкл.")));
        QCOMPARE(t.shown(clicked == 2 ? "IS2" : "IS5"), on);
        QVERIFY(t.power()->down());
    }

    // After S2 has read "0,0" under the comma, the separator becomes the point. The off click must
    // raise no dialog, which shows that V2 is not converted when S2 is switched off.
    void switchTwoOffReadsNothing()
    {
        Bench t;
        prepareTwoThirds(t);
        t.sw(7)->click();
        t.sw(2)->click(); // on in 1100110xx: "0,0" reads under the comma
        toolkit::setDecimalSeparator(QLatin1Char('.'));
        t.sw(2)->click(); // off: V2 is not read, so the point does not matter
        QVERIFY(t.dialogs.requests.isEmpty());
        QCOMPARE(t.sw(2)->caption(), u("S2 выкл."));
    }

    // The sequence column stores the fixture's sequence values as ints. The "#.##" and "#.###"
    // texts drop the leading zero and trailing zeros and are empty at 0: 5 × 0.09 gives ",45", 100
    // × 0.11 gives "11", and 57 × 0.001 gives ",057". With the point separator, the gain rows keep
    // the comma while the others switch to the point.
    void measurementReadings_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("input");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("label"); // the result label that carries the reading
        QTest::addColumn<QString>("text");
        const QChar comma = QLatin1Char(','), point = QLatin1Char('.');
        struct Row {
            int input;
            const char *reading;
        };
        // Input resistance: position times 0.09, "#.##", on V2 and Label13.
        for (const Row &r : {Row{0, ""}, Row{5, ",45"}, Row{10, ",9"}, Row{12, "1,08"}, Row{45, "4,05"}, Row{50, "4,5"}, Row{100, "9"}})
            QTest::addRow("input resistance at %d", r.input) << int(InputResistance) << r.input << comma << QStringLiteral("Label13")
                                                             << u("U``вых = ") + QString::fromLatin1(r.reading) + QStringLiteral(" B");
        // Output resistance: position times 0.11, "#.##".
        for (const Row &r : {Row{0, ""}, Row{1, ",11"}, Row{5, ",55"}, Row{9, ",99"}, Row{10, "1,1"}, Row{50, "5,5"}, Row{73, "8,03"}, Row{100, "11"}})
            QTest::addRow("output resistance at %d", r.input) << int(OutputResistance) << r.input << comma << QStringLiteral("Label13")
                                                              << u("U``вых = ") + QString::fromLatin1(r.reading) + QStringLiteral(" B");
        // Common-mode rejection: position times 0.001, "#.###", on Label2.
        for (const Row &r : {Row{0, ""}, Row{1, ",001"}, Row{10, ",01"}, Row{50, ",05"}, Row{57, ",057"}, Row{100, ",1"}})
            QTest::addRow("common mode at %d", r.input) << int(CommonMode) << r.input << comma << QStringLiteral("Label2")
                                                        << u("U вых = ") + QString::fromLatin1(r.reading) + QStringLiteral(" B");
        // Gain: quotient and remainder of the position by 100, always with a comma.
        QTest::newRow("gain at 71") << int(Gain) << 71 << comma << QStringLiteral("Label4") << u("Uвых.г = 0,71 B");
        QTest::newRow("gain at 79") << int(Gain) << 79 << comma << QStringLiteral("Label4") << u("Uвых.г = 0,79 B");
        QTest::newRow("gain at 79, point separator") << int(Gain) << 79 << point << QStringLiteral("Label4") << u("Uвых.г = 0,79 B");
        QTest::newRow("output resistance at 73, point separator") << int(OutputResistance) << 73 << point << QStringLiteral("Label13")
                                                                  << u("U``вых = 8.03 B");
        QTest::newRow("input resistance at 12, point separator") << int(InputResistance) << 12 << point << QStringLiteral("Label13")
                                                                 << u("U``вых = 1.08 B");
        QTest::newRow("common mode at 57, point separator") << int(CommonMode) << 57 << point << QStringLiteral("Label2")
                                                            << u("U вых = .057 B");
    }
    // runSequence drives the whole measurement with the given input, and exactly one dialog must
    // come of it. The separator is set before the run, so every text in the sequence is formatted
    // with it.
    void measurementReadings()
    {
        QFETCH(int, sequence);
        QFETCH(int, input);
        QFETCH(QChar, separator);
        QFETCH(QString, label);
        QFETCH(QString, text);
        Bench t;
        toolkit::setDecimalSeparator(separator);
        runSequence(t, sequence, input);
        QCOMPARE(t.dialogs.requests.size(), 1);
        QCOMPARE(textOf(t, label), text);
        // The common-mode reading lands in Label2 and is not compared with V2.
        if (sequence != CommonMode) {
            // V2 carries the reading that the label repeats.
            QVERIFY(text.endsWith(t.v2()->caption() + QStringLiteral(" B")));
        }
    }

    // 70 and 80 lie just outside the inputs 71 and 79, for which the gain rows above give a
    // reading.
    void gainOutsideItsWindow_data()
    {
        QTest::addColumn<int>("input");
        QTest::newRow("70") << 70;
        QTest::newRow("80") << 80;
    }
    // Inputs outside that window end with no dialog, the power still down, S7 showing off, Label20
    // hidden and Mark1 set to "-".
    void gainOutsideItsWindow()
    {
        QFETCH(int, input);
        Bench t;
        runGain(t, input);
        QVERIFY(t.dialogs.requests.isEmpty());
        QVERIFY(t.power()->down());
        QCOMPARE(t.sw(7)->caption(), u("S7 Uвх")); // the push-back step finds S7 already off
        QVERIFY(!t.shown("Label20"));
        QCOMPARE(t.form->StudRec.Mark1.text(), std::string("-"));
    }

    // The tenths and the units are joined by a comma: 1234 gives "123,4", 7 gives "0,7", and 100
    // gives "10,0".
    void tenthsText_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0,0");
        QTest::newRow("7") << 7 << QStringLiteral("0,7");
        QTest::newRow("10") << 10 << QStringLiteral("1,0");
        QTest::newRow("49") << 49 << QStringLiteral("4,9");
        QTest::newRow("100") << 100 << QStringLiteral("10,0");
        QTest::newRow("1234") << 1234 << QStringLiteral("123,4");
    }
    // TenthsText is called on the class, with no window. The second compare runs under the point
    // and expects the same text, so the comma in it does not follow setDecimalSeparator.
    void tenthsText()
    {
        QFETCH(int, p);
        QFETCH(QString, text);
        QCOMPARE(zentrav::TForm1::TenthsText(p), text);
        toolkit::setDecimalSeparator(QLatin1Char('.')); // the comma is fixed
        QCOMPARE(zentrav::TForm1::TenthsText(p), text);
    }

private:
    // Shorthand for reUnbalance's expected V1 text.
    static QString TenthsOf(int p) { return zentrav::TForm1::TenthsText(p); }
};

// Runs every private slot, calling init before each slot and cleanup after it, with a fresh Bench
// inside each test.
QTEST_MAIN(TestBench)
#include "tst_bench.moc"
