// The toolkit's buttons (oval colour button, flat speed button, button with a
// glyph): what a user's mouse and keys do, the user-event boundary, and the
// button kind that closes its window.
#include "dialogrecorder.h"
#include "toolkit/bitbtn.h"
#include "toolkit/colorbutton.h"
#include "toolkit/glspeedbutton.h"

#include <QCloseEvent>
#include <QtTest>

using namespace toolkit;

namespace {

enum class Kind { ColorButton, SpeedButton, BitBtn };

// Builds the chosen button as a child of parent and hands it back owned by a unique_ptr. In
// input() the window is declared before the button, so the button is destroyed first and leaves
// its parent before the window deletes its children.
std::unique_ptr<TClickable> make(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::ColorButton:
        return std::make_unique<TdxfColorButton>(parent);
    case Kind::SpeedButton:
        return std::make_unique<TglSpeedButton>(parent);
    case Kind::BitBtn:
        return std::make_unique<TBitBtn>(parent);
    }
    // Reached only if kind holds a value outside the enum, since each listed Kind returns in the
    // switch.
    return nullptr;
}

// A window that refuses every close it is asked for, as Zentrav's does.
class StubbornWindow : public QWidget {
protected:
    // Ignoring the close event keeps the window open, so a button that asks its window to close
    // has no visible effect; the "window refuses" row depends on this.
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

} // namespace

// The registration lets QTest carry Kind in a data column.
Q_DECLARE_METATYPE(Kind)

class TestButtons : public QObject {
    Q_OBJECT

private slots:
    // Each kind gets five mouse rows with the number of OnClick runs expected. A click counts one
    // and two separate clicks count two. A press dragged off and released outside, the right
    // button and a disabled button count zero. Key rows exist only for the colour button (Space,
    // Enter) and the bit button (Space).
    void input_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("clicks");
        const QList<std::pair<const char *, Kind>> kinds = {
            {"colour button", Kind::ColorButton}, {"speed button", Kind::SpeedButton}, {"bit button", Kind::BitBtn}};
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s: click", name) << kind << "click" << 1;
            QTest::addRow("%s: released outside", name) << kind << "release outside" << 0;
            QTest::addRow("%s: right button", name) << kind << "right" << 0;
            QTest::addRow("%s: disabled", name) << kind << "disabled" << 0;
            QTest::addRow("%s: double click", name) << kind << "double" << 2;
        }
        QTest::newRow("colour button: space") << Kind::ColorButton << "space" << 1;
        QTest::newRow("colour button: enter") << Kind::ColorButton << "enter" << 1;
        QTest::newRow("bit button: space") << Kind::BitBtn << "space" << 1;
    }
    void input()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, input);
        QFETCH(int, clicks);
        QWidget window;
        auto button = make(kind, &window);
        button->setGeometry(10, 10, 100, 40);
        // OnClick only counts its runs through the captured reference, so the row's clicks column
        // is compared with runs at the end.
        int runs = 0;
        button->OnClick = [&] { ++runs; };
        window.show();
        // The events are sent only after the window is exposed, so they reach a shown widget.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (input == QLatin1String("click")) {
            QTest::mouseClick(button.get(), Qt::LeftButton);
        } else if (input == QLatin1String("release outside")) {
            // The press at (50, 20) is inside the 100x40 button. The release at (150, 20) is past
            // its right edge, so the press ends outside.
            QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(50, 20));
            QTest::mouseMove(button.get(), QPoint(150, 20));
            QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(150, 20));
        } else if (input == QLatin1String("right")) {
            QTest::mouseClick(button.get(), Qt::RightButton);
        } else if (input == QLatin1String("disabled")) {
            button->setEnabled(false);
            QTest::mouseClick(button.get(), Qt::LeftButton);
            // The row expects zero, so neither the mouse click nor the direct click() call may
            // reach OnClick while disabled.
            button->click();
        } else if (input == QLatin1String("double")) {
            QTest::mouseClick(button.get(), Qt::LeftButton);
            QTest::mouseClick(button.get(), Qt::LeftButton);
        } else {
            // Keys go to the focused widget, so focus comes first. Every input not handled above
            // is a key row: "space" sends Space, anything else Return.
            button->setFocus();
            QTest::keyClick(button.get(), input == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        }
        QCOMPARE(runs, clicks);
    }

    // The exception thrown by OnClick does not leave mouseClick. The DialogRecorder instead
    // receives one box whose text is the exception's message with a full stop added. The button is
    // never shown, yet the click still runs its handler.
    void failingClickShowsTheErrorBox()
    {
        labtest::DialogRecorder dialogs;
        TdxfColorButton button;
        button.resize(99, 40);
        button.OnClick = [] { throw std::runtime_error("I/O error 103"); };
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("I/O error 103.")});
    }

    // The kind goes through the table as an int and is turned back into TBitBtn::Kind before use.
    // The window is expected to close only for the close kind, when the window accepts the close
    // and OnClick does not throw.
    void closeKindClosesItsWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("stubborn");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("closed");
        QTest::newRow("close kind") << int(TBitBtn::bkClose) << false << false << true;
        QTest::newRow("custom kind") << int(TBitBtn::bkCustom) << false << false << false;
        QTest::newRow("close kind, window refuses") << int(TBitBtn::bkClose) << true << false << false;
        QTest::newRow("close kind, failing OnClick") << int(TBitBtn::bkClose) << false << true << false;
    }
    void closeKindClosesItsWindow()
    {
        QFETCH(int, kind);
        QFETCH(bool, stubborn);
        QFETCH(bool, failing);
        QFETCH(bool, closed);
        labtest::DialogRecorder dialogs;
        // The unique_ptr owns the top-level window, which deletes the panel and the button with
        // it.
        std::unique_ptr<QWidget> window(stubborn ? new StubbornWindow : new QWidget);
        auto *panel = new QWidget(window.get());
        // The button sits on an inner panel so the test can tell which widget closes. The panel
        // must stay visible relative to the window while the window itself hides.
        auto *button = new TBitBtn(panel); // the window, not the panel, closes
        button->setKind(TBitBtn::Kind(kind));
        button->setGeometry(0, 0, 81, 33);
        int runs = 0;
        button->OnClick = [&] {
            ++runs;
            if (failing)
                throw std::runtime_error("Disk full");
        };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(button, Qt::LeftButton);
        // OnClick runs exactly once in every row, whether the window then closes, refuses, or the
        // handler throws.
        QCOMPARE(runs, 1);
        QCOMPARE(window->isVisible(), !closed);
        QVERIFY(panel->isVisibleTo(window.get()));
        QCOMPARE(dialogs.texts(), failing ? QStringList{QStringLiteral("Disk full.")} : QStringList{});
    }

    // The oval is filled with the button's colour, and the flat button is
    // transparent: the parent's colour shows through around its caption.
    void drawing()
    {
        // The parent is filled with solid (200, 0, 0). Any pixel a button leaves unpainted
        // therefore reads back as exactly that red.
        QWidget parent;
        parent.resize(300, 100);
        parent.setAutoFillBackground(true);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, QColor(200, 0, 0));
        parent.setPalette(pal);
        TdxfColorButton oval(&parent);
        oval.setGeometry(0, 0, 105, 37);
        oval.setColor(QColor(0, 255, 255));
        oval.setCaption(QStringLiteral("Закрыть"));
        TglSpeedButton flat(&parent);
        flat.setGeometry(120, 0, 150, 37);
        flat.setCaption(QStringLiteral("OK"));
        const QImage image = parent.grab().toImage();
        // (20, 18) lies inside the 105x37 oval and left of its caption. The face is checked
        // against ranges rather than one exact colour.
        const QColor centreLeft = image.pixelColor(20, 18); // inside the oval, left of the caption
        QVERIFY2(centreLeft.red() < 90 && centreLeft.green() > 200 && centreLeft.blue() > 200,
                 qPrintable(centreLeft.name()));
        // (1, 1) is in the corner of the oval's rectangle but outside the ellipse, so the parent's
        // red must show there.
        QCOMPARE(image.pixelColor(1, 1), QColor(200, 0, 0)); // outside the oval: the corner
        // (122, 2) is two pixels into the flat button placed at x = 120. Red there means the
        // button paints no background of its own.
        QCOMPARE(image.pixelColor(122, 2), QColor(200, 0, 0));
    }

    // The caption of the oval button keeps a margin to the rim of the ellipse
    // that the user sees (not only to the control's rectangle), at the sizes
    // and fonts of Zentrav's pages: clear of the focus ring 3 pixels inside the
    // rim (a 1-pixel pen), with a pixel of the face between them.
    void captionFitsItsOval_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("family");
        const QString forms = QStringLiteral("Liberation Sans");
        // Each row gives a caption, the button size, the font's pixel size and its family.
        QTest::newRow("title page: Далее") << QStringLiteral("Далее...") << QSize(99, 40) << 11 << forms;
        QTest::newRow("theory page: Далее") << QStringLiteral("Далее...") << QSize(53, 40) << 11 << forms;
        QTest::newRow("registration page: Регистрация") << QStringLiteral("Регистрация") << QSize(203, 63) << 19 << forms;
        QTest::newRow("test page: Закрыть") << QStringLiteral("Закрыть") << QSize(105, 37) << 11 << forms;
        // Where the forms' font is missing, the wider platform sans stands in.
        QTest::newRow("theory page: Далее, wider font") << QStringLiteral("Далее...") << QSize(53, 40) << 11
                                                        << QStringLiteral("DejaVu Sans");
        QTest::newRow("theory page: Далее, larger font") << QStringLiteral("Далее...") << QSize(53, 40) << 13 << forms;
    }
    void captionFitsItsOval()
    {
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(int, pixels);
        QFETCH(QString, family);
        QWidget parent;
        parent.resize(size);
        TdxfColorButton button(&parent);
        button.setGeometry(QRect(QPoint(0, 0), size));
        button.setCaption(caption);
        // A pure red caption lets its pixels be picked out from the rest of the button by colour
        // alone.
        button.setTextColor(QColor(255, 0, 0));
        QFont font(family);
        font.setPixelSize(pixels);
        button.setFont(font);
        const QImage image = button.grab().toImage();
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as ink when its red exceeds both green and blue by more than 60.
                // The union of these 1x1 rectangles is the caption's bounding box.
                if (c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        // For "Закрыть" (7 characters), for example, the ink must be wider than 21 pixels.
        QVERIFY(ink.width() > caption.size() * 3); // the caption is drawn, not squeezed to nothing
        // The rim: the oval inside the control, less its pen and the shadow.
        const QRectF rim = QRectF(button.rect()).adjusted(1.5, 1.5, -2.5, -2.5);
        const qreal margin = 4.5;
        // Taking the margin off both semi-axes gives, for 105x37, a = 50.5 - 4.5 = 46 and b = 16.5
        // - 4.5 = 12.
        const qreal a = rim.width() / 2 - margin, b = rim.height() / 2 - margin;
        // QRect's right() and bottom() name the last pixel, so +1 gives the outer edge of the ink.
        for (const QPointF corner : {QPointF(ink.left(), ink.top()), QPointF(ink.right() + 1, ink.top()),
                                     QPointF(ink.left(), ink.bottom() + 1), QPointF(ink.right() + 1, ink.bottom() + 1)}) {
            // Each corner is scaled into the shrunken ellipse; a sum of squares of at most 1 means
            // the corner lies inside it. For example, a corner at x = 52 + 46 = 98 gives dx = 1,
            // so it passes only at the centre height.
            const qreal dx = (corner.x() - rim.center().x()) / a, dy = (corner.y() - rim.center().y()) / b;
            QVERIFY2(dx * dx + dy * dy <= 1, qPrintable(QStringLiteral("ink %1,%2 %3x%4 reaches the rim")
                                                            .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        }
    }
};

// QTEST_MAIN creates a full application object because these tests show, click and grab widgets.
QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
