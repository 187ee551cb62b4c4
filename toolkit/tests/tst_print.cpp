// The fit rule of a window's print, and the print without a default printer.
#include "toolkit/errors.h"
#include "toolkit/print.h"

#include <QWidget>
#include <QtTest>

class TestPrint : public QObject {
    Q_OBJECT

private slots:
    // w1 := w * H / h rounded; w1 < W gives w1 x H, else W x (h * W / w rounded).
    void fitRule_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("target");
        QTest::newRow("wide window on a portrait page: the width fills")
            << QSize(768, 316) << QSize(4760, 6814) << QRect(0, 0, 4760, 1959);
        QTest::newRow("tall picture: the height fills") << QSize(300, 1000) << QSize(600, 800) << QRect(0, 0, 240, 800);
        QTest::newRow("same proportions: the width fills") << QSize(600, 800) << QSize(600, 800) << QRect(0, 0, 600, 800);
        QTest::newRow("small picture is enlarged") << QSize(10, 5) << QSize(1000, 1000) << QRect(0, 0, 1000, 500);
        QTest::newRow("w1 rounded down") << QSize(100, 300) << QSize(1000, 1000) << QRect(0, 0, 333, 1000);
        QTest::newRow("w1 rounded up") << QSize(200, 300) << QSize(1000, 1000) << QRect(0, 0, 667, 1000);
        QTest::newRow("the height rounded") << QSize(300, 200) << QSize(1000, 1000) << QRect(0, 0, 1000, 667);
        QTest::newRow("an empty picture") << QSize(0, 0) << QSize(1000, 1000) << QRect(0, 0, 0, 0);
    }
    void fitRule()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, page);
        QFETCH(QRect, target);
        QCOMPARE(toolkit::printToFitRect(picture, page), target);
    }

    void noDefaultPrinter()
    {
        QWidget w;
        w.resize(100, 50);
        try {
            toolkit::printWindowToFit(&w);
            QFAIL("printed");
        } catch (const toolkit::EPrinterError &e) {
            QCOMPARE(e.message(), QStringLiteral("There is no default printer currently selected"));
        }
    }
};

int main(int argc, char *argv[])
{
    // A CUPS server on a closed port: no printer at all, whatever the machine has.
    qputenv("CUPS_SERVER", "127.0.0.1:9");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    TestPrint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print.moc"
