// TPageControl: tabs on the right; OnChange only for the user's change of page.
#include "dialogrecorder.h"
#include "toolkit/pagecontrol.h"

#include <QTabBar>
#include <QtTest>

#include <stdexcept>

using toolkit::TPageControl;

class TestPageControl : public QObject {
    Q_OBJECT

    struct Pages {
        // A shown control with three tabs. Its OnChange records the page that is current at each
        // call, which shows that the switch has already happened when OnChange runs.
        TPageControl pc;
        QList<int> seen; // the page shown when each OnChange ran
        Pages()
        {
            pc.addTab(new QWidget, QStringLiteral("Первая"));
            pc.addTab(new QWidget, QStringLiteral("Вторая"));
            pc.addTab(new QWidget, QStringLiteral("Третья"));
            pc.OnChange = [this] { seen << pc.activePageIndex(); };
            pc.resize(400, 300);
            pc.show();
            // Activation lets the keyboard and mouse events in userChangeRunsOnChange reach the
            // control.
            pc.activateWindow();
        }
        // The tab bar is looked up among the control's children so that a test can click a tab's
        // rectangle.
        QTabBar *bar() const { return pc.findChild<QTabBar *>(); }
    };

private slots:
    void tabsOnTheRight()
    {
        TPageControl pc;
        // East puts the tabs along the right-hand side.
        QCOMPARE(pc.tabPosition(), QTabWidget::East);
    }

    void codeRunsNothing()
    {
        Pages p;
        p.pc.setActivePageIndex(2);
        p.pc.setActivePageIndex(0);
        QCOMPARE(p.pc.activePageIndex(), 0);
        // Changing the page from code, even twice, never calls OnChange.
        QVERIFY(p.seen.isEmpty());
    }

    // The how column picks the user's action: 0 is a mouse click on tab 1, 1 is Ctrl+Tab, and 2 is
    // selectByUser(1).
    void userChangeRunsOnChange_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("click on a tab") << 0;
        QTest::newRow("ctrl+tab") << 1;
        QTest::newRow("user selection") << 2;
    }
    void userChangeRunsOnChange()
    {
        QFETCH(int, how);
        Pages p;
        // Mouse and key events need the window active before they take effect.
        QVERIFY(QTest::qWaitForWindowActive(&p.pc));
        if (how == 0)
            QTest::mouseClick(p.bar(), Qt::LeftButton, {}, p.bar()->tabRect(1).center());
        else if (how == 1)
            QTest::keyClick(&p.pc, Qt::Key_Tab, Qt::ControlModifier);
        else
            p.pc.selectByUser(1);
        // Every way of switching from page 0 to page 1 gives exactly one call, and that call sees
        // page 1.
        QCOMPARE(p.seen, QList<int>{1});
        // A click on the tab already shown is no change.
        QTest::mouseClick(p.bar(), Qt::LeftButton, {}, p.bar()->tabRect(1).center());
        QCOMPARE(p.seen, QList<int>{1});
    }

    // An exception thrown from OnChange does not undo the page change. Its message is shown in a
    // dialog with a full stop added, so "I/O error 103" becomes "I/O error 103.".
    void failureGoesToTheErrorBox()
    {
        labtest::DialogRecorder dialogs;
        Pages p;
        // This replaces the recording handler from Pages, so seen stays empty here.
        p.pc.OnChange = [] { throw std::runtime_error("I/O error 103"); };
        p.pc.selectByUser(2);
        QCOMPARE(p.pc.activePageIndex(), 2);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("I/O error 103.")});
    }
};

QTEST_MAIN(TestPageControl)
#include "tst_pagecontrol.moc"
