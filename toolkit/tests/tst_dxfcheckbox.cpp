// The flat check box's event model (user clicks, nested runs from code,
// groups), and its caption drawn whole beside the box.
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

    // A caption that fits keeps the control's font; a longer one is drawn in a
    // smaller one, whole and clear of the right edge (where the focus frame
    // runs); the box keeps its place and size. The caption's ink is what the
    // caption adds to the drawn box.
    void captionDrawnWhole_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("fits") << QStringLiteral("Входные токи") << 165 << false;
        QTest::newRow("one full stop too long") << QStringLiteral("Коэфициент ослабления с.с.") << 165 << true;
        QTest::newRow("far too long") << QStringLiteral("Коэфициент ослабления синфазного сигнала") << 165 << true;
    }
    void captionDrawnWhole()
    {
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(bool, smaller);
        TdxfCheckBox box;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        box.setFont(font);
        box.setGeometry(3, 378, width, 14);
        const auto ink = [&](const QString &text) {
            box.setCaption(text);
            const QImage with = box.grab().toImage();
            box.setCaption(QString());
            const QImage without = box.grab().toImage();
            QRect r;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (with.pixel(x, y) != without.pixel(x, y))
                        r |= QRect(x, y, 1, 1);
            return r;
        };
        const QRect drawn = ink(caption);
        QCOMPARE(box.geometry(), QRect(3, 378, width, 14));
        QVERIFY2(drawn.right() < width - 2, qPrintable(QString::number(drawn.right())));
        QVERIFY(ink(caption) != ink(caption.chopped(1))); // the last character is drawn
        // Its width against the caption drawn with room to spare tells the font's size.
        box.setGeometry(3, 378, 2000, 14);
        QCOMPARE(drawn.width() < ink(caption).width(), smaller);
    }
};

QTEST_MAIN(TestDxfCheckBox)
#include "tst_dxfcheckbox.moc"
