// The print of the journal on a real printer path: a private CUPS server (its
// own configuration, spool and local socket, started and stopped by this test
// through testing/privatecups.h) with a PDF printer that writes into a file, set as
// the default. The test prints and reads what reached the file: one page, the
// window's picture without the four buttons (the place of each button compared
// on its own), its aspect kept, drawn from the top left corner, filling the
// printable width.
#include "korveltest.h"
#include "privatecups.h"
#include "wait.h"

#include "toolkit/print.h"

#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>

namespace {

labtest::PrivateCups *gCups = nullptr; // the server, or null when it could not start
QString gCupsFailure;                   // why it could not start
bool gCupsMissing = false;              // CUPS is not installed here: the test is skipped, not failed

// The box around everything that is not white, in a picture of the page.
QRect inkBox(const QImage &page)
{
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(line[x]) < 250) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Mean difference of the grey levels of two pictures brought to one small size.
double difference(const QImage &a, const QImage &b, const QSize size = QSize(192, 79))
{
    const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int r = 0; r < size.height(); ++r)
        for (int c = 0; c < size.width(); ++c)
            sum += std::abs(int(x.constScanLine(r)[c]) - int(y.constScanLine(r)[c]));
    return sum / (size.width() * size.height());
}

// Runs a tool of poppler-utils; false when it fails.
bool run(const QString &program, const QStringList &args, QByteArray *output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(labtest::kWaitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

} // namespace

using korveltest::Window;

class TestPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (gCupsMissing)
            QSKIP(qPrintable(gCupsFailure));
        QVERIFY2(gCups, qPrintable(gCupsFailure));
    }

    void defaultPrinterIsThePrivateOne()
    {
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), QStringLiteral("labprinter"));
    }

    void printsTheWindowOnOnePage()
    {
        const QString out = gCups->outputFile();
        QFile::remove(out);

        Window w;
        korveltest::writeRecords(w.file(QStringLiteral("Students.DAT")),
                                 std::vector<records::TStudentRec>{korveltest::student(QStringLiteral("101"), QStringLiteral("Петров")),
                                                                   korveltest::student(QStringLiteral("102"), QStringLiteral("Сидоров"))});
        w.selectTab(1);
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        const QList<QWidget *> buttons{w.ui->btnNew1, w.ui->btnUpdate1, w.ui->btnDelete1, w.ui->Button1};
        const QImage withButtons = w.form.grab().toImage();
        for (QWidget *b : buttons)
            b->hide();
        const QImage withoutButtons = w.form.grab().toImage();
        for (QWidget *b : buttons)
            b->show();

        w.ui->Button1->click();
        QVERIFY2(w.dialogs.requests.isEmpty(), qPrintable(w.dialogs.texts().join(QLatin1Char('\n'))));
        for (QWidget *b : buttons)
            QVERIFY(b->isVisible());

        // The job goes through the server's filters into the file.
        QVERIFY(!gCups->waitForPdf().isEmpty());
        QByteArray infoText;
        QVERIFY(run(QStringLiteral("pdfinfo"), {out}, &infoText));
        const QString info = QString::fromUtf8(infoText);
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        // The document has no name.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:[ \\t]*\\n"))), qPrintable(info));

        const QString png = gCups->folder() + QStringLiteral("/out/page");
        QVERIFY(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), out, png}));
        const QImage page = QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!page.isNull());
        const QRect ink = inkBox(page);
        QVERIFY2(ink.isValid(), "the page is blank");

        // Where the picture must stand: the page's printable area at 72 dpi.
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
        const QRect expected = toolkit::printToFitRect(withButtons.size(), printable.size().toSize())
                                   .translated(printable.topLeft().toPoint());
        QVERIFY2(std::abs(ink.left() - expected.left()) <= 3 && std::abs(ink.top() - expected.top()) <= 3,
                 qPrintable(QStringLiteral("picture at %1,%2, expected %3,%4").arg(ink.left()).arg(ink.top())
                                .arg(expected.left()).arg(expected.top())));
        QVERIFY2(std::abs(ink.width() - expected.width()) <= 4 && ink.height() <= expected.height() + 4,
                 qPrintable(QStringLiteral("picture %1 x %2, expected %3 x %4").arg(ink.width()).arg(ink.height())
                                .arg(expected.width()).arg(expected.height())));
        // The aspect is kept: the picture's top and bottom edges (the window's
        // frame lines) stand where the window's proportions put them.
        const double aspect = double(withButtons.width()) / withButtons.height();
        QVERIFY2(std::abs(double(ink.width()) / ink.height() - aspect) < 0.05 * aspect,
                 qPrintable(QStringLiteral("aspect %1, window %2").arg(double(ink.width()) / ink.height()).arg(aspect)));

        // The window's picture without the buttons, not the one with them.
        const QImage printed = page.copy(expected.intersected(page.rect()));
        const double without = difference(printed, withoutButtons);
        const double with = difference(printed, withButtons);
        QVERIFY2(without < 12, qPrintable(QString::number(without)));
        QVERIFY2(without < with, qPrintable(QStringLiteral("%1 against %2").arg(without).arg(with)));
        // Each button on its own: one button left on the print changes too
        // little of the whole picture to be seen above, but its own place on
        // the page shows it.
        const double sx = double(expected.width()) / withButtons.width();
        const double sy = double(expected.height()) / withButtons.height();
        for (QWidget *b : buttons) {
            const QRect inWindow(b->mapTo(&w.form, QPoint(0, 0)), b->size());
            const QRect onPage = QRectF(expected.left() + inWindow.left() * sx, expected.top() + inWindow.top() * sy,
                                        inWindow.width() * sx, inWindow.height() * sy)
                                     .toAlignedRect();
            const QImage printedPlace = page.copy(onPage);
            const QSize size = onPage.size();
            const double placeWithout = difference(printedPlace, withoutButtons.copy(inWindow), size);
            const double placeWith = difference(printedPlace, withButtons.copy(inWindow), size);
            QVERIFY2(placeWithout < placeWith / 2,
                     qPrintable(QStringLiteral("the place of %1 differs by %2 from the window without it and by %3 from "
                                               "the window with it")
                                    .arg(b->objectName()).arg(placeWithout).arg(placeWith)));
        }
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir configHome;
    QTemporaryDir cupsFolder;
    korveltest::isolateFromTheUser(configHome.path());
    // Started before QApplication, so the printing support meets CUPS_SERVER from the start.
    labtest::PrivateCups cups;
    if (cups.start(cupsFolder.path(), &gCupsFailure)) {
        gCups = &cups;
        qputenv("CUPS_SERVER", cups.server().toLatin1());
    } else {
        gCupsMissing = cups.missing();
    }
    QApplication app(argc, argv);
    TestPrint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print.moc"
