// The transparent static text: its size follows the text, it wraps, it lets the
// page show through and takes its hover colour under the mouse.
#include "toolkit/glstatictext.h"

#include <QtTest>

using toolkit::TglStaticText;

class TestGlStaticText : public QObject {
    Q_OBJECT

private slots:
    void autoSizeFollowsCaptionAndFont()
    {
        TglStaticText text;
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(11);
        f.setBold(true);
        text.setFont(f);
        text.setAutoSize(true);
        text.setCaption(QStringLiteral("Вопрос №1"));
        const QSize one = text.size();
        // With autoSize on, the width is the caption's advance plus one pixel and the height is
        // the font's height.
        QCOMPARE(one, QSize(text.fontMetrics().horizontalAdvance(text.caption()) + 1, text.fontMetrics().height()));
        text.setCaption(QStringLiteral("Вопрос №10"));
        QVERIFY(text.width() > one.width());
        f.setPixelSize(22);
        text.setFont(f);
        // Doubling the pixel size must raise the height by more than half, so autoSize also reacts
        // to font changes.
        QVERIFY(text.height() > one.height() * 3 / 2);

        TglStaticText fixed;
        fixed.resize(40, 10);
        fixed.setCaption(QStringLiteral("Вопрос №1"));
        // Without autoSize, a new caption leaves the set size unchanged.
        QCOMPARE(fixed.size(), QSize(40, 10));
    }

    void wrapsWithinItsWidth()
    {
        TglStaticText text;
        text.resize(200, 20);
        text.setWordWrap(true);
        text.setAutoSize(true);
        text.setCaption(QStringLiteral("Коэффициент ослабления синфазного сигнала операционного усилителя"));
        QCOMPARE(text.width(), 200);
        // With wrapping on, autoSize keeps the 200-pixel width and grows the height to at least
        // three lines, with 2 pixels of slack.
        QVERIFY(text.height() >= 3 * text.fontMetrics().lineSpacing() - 2);
    }

    void transparentAndHoverColour()
    {
        QWidget page;
        page.resize(200, 50);
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, QColor(10, 30, 60));
        page.setPalette(pal);
        auto *text = new TglStaticText(&page);
        text->setGeometry(0, 0, 200, 50);
        text->setTextColor(QColor(0, 255, 0));
        text->setCaption(QStringLiteral("ШШШ"));
        QImage image = page.grab().toImage();
        // The corner away from the glyphs shows the page's colour, so the control paints no
        // background of its own.
        QCOMPARE(image.pixelColor(190, 45), QColor(10, 30, 60));
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                green += image.pixelColor(x, y) == QColor(0, 255, 0);
        QVERIFY(green > 20); // the glyphs, in the text colour

        QCOMPARE(text->currentColor(), QColor(0, 255, 0)); // no hover colour: none under the mouse
        // With no hover colour set, entering keeps the text colour. Setting a hover colour while
        // the mouse is over the control applies it at once, and Leave restores the text colour.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(text, &enter);
        QCOMPARE(text->currentColor(), QColor(0, 255, 0));
        text->setHoverColor(QColor(255, 255, 0));
        QCOMPARE(text->currentColor(), QColor(255, 255, 0));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(text, &leave);
        QCOMPARE(text->currentColor(), QColor(0, 255, 0));
    }
};

QTEST_MAIN(TestGlStaticText)
#include "tst_glstatictext.moc"
