// The outlook bar: groups stacked under their headers, one open at a time,
// opened by a click on its header.
#include "toolkit/outlookbar.h"

#include <QtTest>

using namespace toolkit;

class TestOutlookBar : public QObject {
    Q_OBJECT

private slots:
    // Three groups get the bar as their parent and are then laid out on a 565x562 bar. The bar is
    // shown and awaited because the geometry and visibility checks need the real layout.
    void init()
    {
        bar_ = std::make_unique<TdxfOutlookBar>();
        for (const char *caption : {"Выполнение лабораторной работы", "Методические указания", "Третья"}) {
            auto *g = new TdxfOutlookGroup(bar_.get());
            g->setCaption(QString::fromUtf8(caption));
            groups_ << g;
        }
        bar_->setGeometry(0, 0, 565, 562);
        bar_->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
    }
    void cleanup()
    {
        // The list holds plain pointers to groups whose parent is the bar, so it is cleared before
        // the bar goes.
        groups_.clear();
        bar_.reset();
    }

    void layout_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<QList<int>>("headerTops");
        QTest::addColumn<int>("bodyTop");
        // Headers are 22 high, and the open body takes what three headers leave: 562 - 66 = 496.
        // With the first group open, the headers sit at 0, 518 and 540; with the second at 0, 22
        // and 540; with the last at 0, 22 and 44. Headers up to the open group stack at the top
        // and the rest at the bottom.
        const int h = 22, body = 562 - 3 * h;
        QTest::newRow("first open: the later headers at the bottom") << 0 << QList<int>{0, h + body, 2 * h + body} << h;
        QTest::newRow("second open") << 1 << QList<int>{0, h, 2 * h + body} << 2 * h;
        QTest::newRow("last open: every header at the top") << 2 << QList<int>{0, h, 2 * h} << 3 * h;
    }
    void layout()
    {
        QFETCH(int, open);
        QFETCH(QList<int>, headerTops);
        QFETCH(int, bodyTop);
        bar_->clickHeader(groups_[open]);
        QCOMPARE(bar_->activeGroup(), groups_[open]);
        for (int i = 0; i < groups_.size(); ++i) {
            QCOMPARE(bar_->headerOf(groups_[i])->geometry(), QRect(0, headerTops[i], 565, 22));
            // Only the open group's body is visible; the others are hidden, not shrunk.
            QCOMPARE(groups_[i]->isVisible(), i == open);
        }
        // The body always gets the same 565x496 rectangle, right below its own header, whichever
        // group is open.
        QCOMPARE(groups_[open]->geometry(), QRect(0, bodyTop, 565, 562 - 3 * 22));
    }

    void opensByAClickOnItsHeader()
    {
        // Without any click, the first group is the open one.
        QCOMPARE(bar_->activeGroup(), groups_[0]); // the first is open at the start
        QTest::mouseClick(bar_->headerOf(groups_[1]), Qt::LeftButton);
        QCOMPARE(bar_->activeGroupIndex(), 1);
        // A click on the header that is already open keeps that group open rather than closing it.
        QTest::mouseClick(bar_->headerOf(groups_[1]), Qt::LeftButton); // the open one stays open
        QCOMPARE(bar_->activeGroupIndex(), 1);
        QTest::mouseClick(bar_->headerOf(groups_[0]), Qt::LeftButton);
        QCOMPARE(bar_->activeGroupIndex(), 0);
        QVERIFY(groups_[0]->isVisible() && !groups_[1]->isVisible());
    }

    void captionAndGroupsAddedLater()
    {
        // The caption can change after the header is made, and a group added
        // later takes its header on the next layout.
        groups_[0]->setCaption(QStringLiteral("Стенд"));
        // The header is grabbed before and after the second caption change, and the two pictures
        // must differ, so a header has to redraw its new caption.
        const QImage before = bar_->headerOf(groups_[0])->grab().toImage();
        groups_[0]->setCaption(QStringLiteral("Совсем другой заголовок"));
        QVERIFY(bar_->headerOf(groups_[0])->grab().toImage() != before);
        auto *late = new TdxfOutlookGroup(bar_.get());
        late->setCaption(QStringLiteral("Четвёртая"));
        // The resize forces a new layout, which must give the group added after init a header of
        // its own.
        bar_->resize(565, 500);
        QVERIFY(bar_->headerOf(late));
        // The late group is fourth and not open, so its header is last at the bottom: top 478, and
        // QRect's bottom() is top + height - 1 = 499.
        QCOMPARE(bar_->headerOf(late)->geometry().bottom(), 499);
        // takeAt removes the pointer from the list, and delete destroys the group. The bar held
        // four groups, the three from init plus the late one, so three remain after the next
        // layout.
        delete groups_.takeAt(1);
        bar_->resize(565, 562);
        QCOMPARE(bar_->groups().size(), 3);
    }

private:
    std::unique_ptr<TdxfOutlookBar> bar_;
    QList<TdxfOutlookGroup *> groups_;
};

QTEST_MAIN(TestOutlookBar)
#include "tst_outlookbar.moc"
