// TSpinEdit: Value reads the text as it stands, setting Value clamps, the box
// clamps a typed number only when it loses the focus.
#include "toolkit/spinedit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using toolkit::TSpinEdit;

class TestSpinEdit : public QObject {
    Q_OBJECT

    // A box of the range 1..15 in a shown window, with a button to take the focus.
    struct Window {
        // box and button are children of top and are destroyed with it.
        QWidget top;
        TSpinEdit *box = new TSpinEdit(&top);
        QPushButton *button = new QPushButton(QStringLiteral("x"), &top);
        Window()
        {
            auto *layout = new QVBoxLayout(&top);
            layout->addWidget(box);
            layout->addWidget(button);
            box->setMinValue(1);
            box->setMaxValue(15);
            box->setValue(7);
            top.show();
            // The window is activated so that focus can move between box and button. Tests wait
            // for this with qWaitForWindowActive before sending keys.
            top.activateWindow();
        }
    };

private slots:
    void valueReadsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("in range") << "7" << 7;
        QTest::newRow("above the range, not clamped") << "20" << 20;
        QTest::newRow("below the range, not clamped") << "0" << 0;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("blanks before") << "  5" << 5;
        // Text that is not a clean integer reads as the minimum 1. This covers empty text, a lone
        // sign, a sign inside the number, a trailing blank and a number too large for int. Leading
        // blanks are accepted, and numbers outside 1..15 come back unclamped.
        QTest::newRow("empty reads as the minimum") << "" << 1;
        QTest::newRow("a sign alone") << "-" << 1;
        QTest::newRow("sign inside") << "1-2" << 1;
        QTest::newRow("blank after") << "5 " << 1;
        QTest::newRow("too large for an integer") << "99999999999" << 1;
    }
    void valueReadsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        TSpinEdit box;
        box.setMinValue(1);
        box.setMaxValue(15);
        box.setText(text);
        QCOMPARE(box.value(), value);
        // Reading value() must leave the text exactly as set.
        QCOMPARE(box.text(), text);
    }

    void settingClamps_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("shown");
        // setValue clamps into 1..15, and the text shows the clamped number, e.g. 20 shows "15".
        QTest::newRow("below") << 0 << "1";
        QTest::newRow("above") << 20 << "15";
        QTest::newRow("inside") << 9 << "9";
        QTest::newRow("far below") << -100 << "1";
    }
    void settingClamps()
    {
        QFETCH(int, set);
        QFETCH(QString, shown);
        TSpinEdit box;
        box.setMinValue(1);
        box.setMaxValue(15);
        box.setValue(set);
        QCOMPARE(box.text(), shown);
    }

    // With min and max both 0 there is no range, so setValue(1234) is kept as it is.
    void noRangeWhenMaxIsNotAboveMin()
    {
        TSpinEdit box;
        box.setMinValue(0);
        box.setMaxValue(0);
        box.setValue(1234);
        QCOMPARE(box.value(), 1234);
    }

    void focusOutClamps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("above") << "20" << "15";
        QTest::newRow("below") << "0" << "1";
        QTest::newRow("inside stays") << "12" << "12";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void focusOutClamps()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        w.box->setFocus();
        QTRY_VERIFY(w.box->hasFocus());
        // Ctrl+A then Backspace clears the starting "7" before the row's text is typed.
        QTest::keyClick(w.box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.box, Qt::Key_Backspace);
        QTest::keyClicks(w.box, typed);
        QCOMPARE(w.box->text(), typed);
        // While the box has the focus, value() returns the typed number unclamped, or 1 for empty
        // text.
        QCOMPARE(w.box->value(), typed.isEmpty() ? 1 : typed.toInt());
        w.button->setFocus();
        QTRY_VERIFY(w.button->hasFocus());
        // Once the focus moves to the button, out-of-range text is replaced by the nearest bound,
        // e.g. "0" becomes "1". In-range text and empty text stay as typed.
        QCOMPARE(w.box->text(), after);
    }

    void onlyNumberCharactersCanBeTyped()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        w.box->setFocus();
        // Ctrl+A selects the "7". The letters and the comma are rejected, so "1" replaces the
        // selection and "2" follows, giving "12".
        QTest::keyClick(w.box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.box, QStringLiteral("a1b2,"));
        QCOMPARE(w.box->text(), QStringLiteral("12"));
    }

    void arrowsStepFromWhatValueReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::newRow("up") << "7" << int(Qt::Key_Up) << "8";
        QTest::newRow("down") << "7" << int(Qt::Key_Down) << "6";
        QTest::newRow("up at the top") << "15" << int(Qt::Key_Up) << "15";
        QTest::newRow("down at the bottom") << "1" << int(Qt::Key_Down) << "1";
        // Arrows step from what value() reads, then clamp. "20" reads 20, and stepping up gives
        // 21, shown as "15". Empty text reads 1, so stepping up gives "2".
        QTest::newRow("up from above the range") << "20" << int(Qt::Key_Up) << "15";
        QTest::newRow("up from empty") << "" << int(Qt::Key_Up) << "2";
    }
    void arrowsStepFromWhatValueReads()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, after);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        w.box->setFocus();
        // The text is set after the focus call, so the key acts on the row's text and not on the
        // starting "7".
        w.box->setText(text);
        QTest::keyClick(w.box, Qt::Key(key));
        QCOMPARE(w.box->text(), after);
    }
};

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
