// The flat check box's event model: user clicks, nested runs from code, groups.
#include "dialogrecorder.h"
#include "toolkit/dxfcheckbox.h"

#include <QtTest>

using toolkit::TdxfCheckBox;

class TestDxfCheckBox : public QObject {
    Q_OBJECT

private slots:
    void userClickFlipsThenRunsOnClick()
    {
        TdxfCheckBox box;
        QList<bool> seen;
        box.OnClick = [&] { seen << box.checked(); };
        box.resize(95, 30);
        QTest::mouseClick(&box, Qt::LeftButton);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(seen, (QList<bool>{true, false}));
    }

    void codeRunsOnClickNestedOnlyOnChange()
    {
        TdxfCheckBox box;
        int runs = 0;
        bool pushedBack = false;
        // A handler that pushes its own switch back: one nested run, never deeper.
        box.OnClick = [&] {
            ++runs;
            if (box.checked() && !pushedBack) {
                pushedBack = true;
                box.setChecked(false);
                QCOMPARE(runs, 2); // the nested run has finished inside the assignment
            }
        };
        box.setChecked(true);
        QCOMPARE(runs, 2);
        QVERIFY(!box.checked());
        box.setChecked(false);
        QCOMPARE(runs, 2);
        box.setInitialChecked(true);
        QCOMPARE(runs, 2);
    }

    void groupExcludesAndAllowsNone()
    {
        QWidget parent;
        TdxfCheckBox a(&parent), b(&parent), c(&parent), other(&parent);
        for (auto *x : {&a, &b, &c})
            x->setGroupIndex(2);
        a.setInitialChecked(true);
        other.setInitialChecked(true); // group 0: excludes nothing
        int bRuns = 0;
        a.OnClick = [] {};
        b.OnClick = [&] { ++bRuns; };
        b.click();
        QVERIFY(!a.checked() && b.checked() && !c.checked() && other.checked());
        b.click(); // the ticked box unticks: none ticked
        QVERIFY(!a.checked() && !b.checked() && !c.checked());
        QCOMPARE(bRuns, 2);
    }

    void failingHandlerShowsTheErrorBox()
    {
        labtest::DialogRecorder dialogs;
        TdxfCheckBox box;
        box.OnClick = [] { throw std::runtime_error("File not found"); };
        box.click();
        QVERIFY(box.checked()); // the flip stays done
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("File not found.")});
    }
};

QTEST_MAIN(TestDxfCheckBox)
#include "tst_dxfcheckbox.moc"
