// The static text and the shape draw what their properties say.
#include "toolkit/shape.h"
#include "toolkit/statictext.h"

#include <QtTest>

using toolkit::TShape;
using toolkit::TStaticText;

class TestStaticText : public QObject {
    Q_OBJECT

private slots:
    // Each row runs the test below once, with that row's value as the fill colour.
    void colourFillsInsideTheSunkenBorder_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("grey meter") << QColor(0x80, 0x80, 0x80);
        QTest::newRow("lime meter") << QColor(0x00, 0xFF, 0x00);
    }
    // grab() paints the widget into an image. Pixel (4,4) lies inside the sunken border and must
    // show the fill colour, while (0,0) lies on the border itself.
    void colourFillsInsideTheSunkenBorder()
    {
        QFETCH(QColor, colour);
        TStaticText t;
        t.setSunken(true);
        t.setColor(colour);
        t.setAlignment(Qt::AlignCenter);
        t.setCaption(QStringLiteral("8,8"));
        t.resize(95, 27);
        const QImage img = t.grab().toImage();
        QCOMPARE(img.pixelColor(4, 4), colour);
        QVERIFY(img.pixelColor(0, 0) != colour); // the border
        // The text is drawn, centred: dark pixels in the middle, none at the sides.
        auto darkIn = [&](int x0, int x1) {
            int n = 0;
            for (int x = x0; x < x1; ++x)
                for (int y = 3; y < 24; ++y)
                    n += qGray(img.pixel(x, y)) < 60;
            return n;
        };
        // In a 95-pixel width, "8,8" centred falls between columns 35 and 59. The strips at
        // columns 3–24 and 70–91 must hold no pixel with a grey level below 60.
        QVERIFY(darkIn(35, 60) > 0);
        QCOMPARE(darkIn(3, 25), 0);
        QCOMPARE(darkIn(70, 92), 0);
    }

    // With no colour set, the control must not paint over its parent. The parent fills itself
    // yellow from its Window palette role, so a pixel under the child still reads yellow.
    void invalidColourLeavesTheParentsBackground()
    {
        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, Qt::yellow);
        parent.setPalette(pal);
        parent.resize(50, 20);
        TStaticText t(&parent);
        t.resize(50, 20);
        QCOMPARE(parent.grab().toImage().pixelColor(45, 15), QColor(Qt::yellow));
    }

    void shapeFillsWithItsOutline()
    {
        TShape s;
        s.setBrushColor(QColor(0xC0, 0xC0, 0xC0));
        s.setPenColor(Qt::black);
        s.resize(40, 20);
        QImage img = s.grab().toImage();
        QCOMPARE(img.pixelColor(20, 10), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(img.pixelColor(39, 19), QColor(Qt::black));
        // A pen width of 0 drops the outline, so the corner that was black now shows the brush
        // colour.
        s.setPenWidth(0);
        img = s.grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), QColor(0xC0, 0xC0, 0xC0));
    }
};

QTEST_MAIN(TestStaticText)
#include "tst_statictext.moc"
