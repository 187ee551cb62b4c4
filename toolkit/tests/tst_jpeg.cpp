// JPEG decoding through libjpeg, and the picture control that uses it.
#include "toolkit/image.h"
#include "toolkit/jpeg.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtTest>

using namespace toolkit;

namespace {

// Writes the image with Qt's own JPEG writer at quality 95 into an in-memory buffer. It returns an
// empty array when no JPEG writer is available or the write fails, and the callers that check for
// that skip their test instead of failing.
QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // A high quality keeps the blocking small, so the colours sampled at the quadrant centres stay
    // within the tolerance of 24 that near() allows.
    writer.setQuality(95);
    return writer.write(image) ? bytes : QByteArray();
}

// Builds a 64x48 picture of four 32x24 blocks: red at top left, green at bottom left, blue at top
// right and yellow at bottom right. The white fill is fully painted over by the loop.
QImage quarters()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, x < 32 ? (y < 24 ? qRgb(200, 30, 30) : qRgb(30, 200, 30))
                                        : (y < 24 ? qRgb(30, 30, 200) : qRgb(240, 240, 0)));
    return image;
}

// Compares channel by channel and ignores alpha; every channel must differ by less than 24. For
// example (200,30,30) against (190,45,28) passes with differences 10, 15 and 2, while against
// (200,60,30) it fails on green with 30.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
}

} // namespace

class TestJpeg : public QObject {
    Q_OBJECT

private slots:
    void decodesSizeAndColours()
    {
        const QByteArray data = encodeJpeg(quarters());
        if (data.isEmpty())
            QSKIP("Qt has no JPEG writer here to make the fixture");
        const QImage image = decodeJpeg(data);
        QCOMPARE(image.size(), QSize(64, 48));
        // Each sample lies at least 16 pixels from the inner borders at x = 32 and y = 24, so JPEG
        // smearing across those borders does not reach it.
        QVERIFY(near(image.pixel(8, 8), qRgb(200, 30, 30)));
        QVERIFY(near(image.pixel(8, 40), qRgb(30, 200, 30)));
        QVERIFY(near(image.pixel(56, 8), qRgb(30, 30, 200)));
        QVERIFY(near(image.pixel(56, 40), qRgb(240, 240, 0)));
    }

    void damagedDataGivesANullImage_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = encodeJpeg(quarters());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a jpeg") << QByteArray("GIF89a not a jpeg at all");
        // The first 20 bytes of a valid file hold a header but no image data. When no writer is
        // available, good is empty, and this row then repeats the empty case.
        QTest::newRow("header only") << good.left(20);
    }
    void damagedDataGivesANullImage()
    {
        QFETCH(QByteArray, data);
        QVERIFY(decodeJpeg(data).isNull());
    }

    void truncatedDataStillDecodesWhatIsThere()
    {
        const QByteArray good = encodeJpeg(quarters());
        if (good.isEmpty())
            QSKIP("Qt has no JPEG writer here to make the fixture");
        // libjpeg fills a cut-off scan with grey and warns; it must not crash.
        const QImage image = decodeJpeg(good.left(good.size() / 2));
        // Either outcome passes, a null image or one of the full 64x48 size; only a crash or a
        // different size fails.
        QVERIFY(image.isNull() || image.size() == QSize(64, 48));
    }

    void pictureControlStretches()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bg.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encodeJpeg(quarters()));
        f.close();
        TImage image;
        // The control is 128x96, twice the picture's size each way, so stretching and natural size
        // draw different pixels at the same point.
        image.resize(128, 96);
        image.setPictureFile(path);
        // The picture keeps its own 64x48 size whatever the control's size is.
        QCOMPARE(image.picture().size(), QSize(64, 48));
        image.setStretch(true);
        const QImage shown = image.grab().toImage();
        // Stretched by 2, control pixel (120,90) comes from picture pixel (60,45), inside the
        // yellow block.
        QVERIFY(near(shown.pixel(120, 90), qRgb(240, 240, 0))); // the corner of the stretched picture
        image.setStretch(false);
        const QImage natural = image.grab().toImage();
        // At natural size the yellow block still covers (60,44), which holds only if the picture
        // is drawn from the control's top-left corner; centred, that point would land in the red
        // block.
        QVERIFY(near(natural.pixel(60, 44), qRgb(240, 240, 0)));
    }

    // A picture given by its file is read when first drawn or asked for (the
    // pages not shown yet cost nothing at start); a picture set later wins.
    void pictureFileDecodedWhenFirstNeeded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bg.jpg"));
        TImage image;
        image.resize(64, 48);
        image.setPictureFile(path); // not there yet: nothing is read now
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encodeJpeg(quarters()));
        f.close();
        // grab() is the first draw, so this is where the file, written only after setPictureFile,
        // gets read; the control and the picture are both 64x48, so (60,44) falls in yellow.
        QVERIFY(near(image.grab().toImage().pixel(60, 44), qRgb(240, 240, 0)));
        QCOMPARE(image.pictureFile(), path);

        TImage replaced;
        replaced.resize(64, 48);
        replaced.setPictureFile(path);
        QPixmap red(64, 48);
        red.fill(QColor(200, 0, 0));
        // The picture set directly comes after the file name, and both picture() and the first
        // draw must show it rather than the file.
        replaced.setPicture(red);
        QCOMPARE(replaced.picture().toImage().pixel(60, 44), qRgb(200, 0, 0));
        // An exact compare: a plain red fill has no compression error to allow for.
        QCOMPARE(replaced.grab().toImage().pixel(60, 44), qRgb(200, 0, 0));
    }
};

QTEST_MAIN(TestJpeg)
#include "tst_jpeg.moc"
