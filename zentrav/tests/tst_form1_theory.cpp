// The theory page in the real browser engine (offscreen): no engine process
// runs while the title page is shown; the page that registration opens loads
// by itself and is drawn in the frame of the theory page; once the student
// has left it, nothing of it runs or holds memory.
#include "dialogrecorder.h"
#include "toolkit/tests/engineprocesses.h"
#include "labtest.h"
#include "screenshots.h"
#include "wait.h"

#include "records/datafiles.h"
#include "toolkit/colorbutton.h"
#include "toolkit/notebook.h"
#include "toolkit/webbrowser.h"
#include "zentrav/form1.h"

#include <QtTest>

#include <set>

namespace {

QString sampleFile(const char *name)
{
    return qEnvironmentVariable("LAB_SOURCE_DIR") + QStringLiteral("/sample/") + QLatin1String(name);
}

// The lab folder: the sample's instructions and this theory page.
bool writeLab(const labtest::ScopedLabFolder &folder, const QByteArray &page)
{
    return labtest::writeBytes(folder.file(QStringLiteral("1.htm")), page)
        && QFile::copy(sampleFile("1.rtf"), folder.file(QStringLiteral("1.rtf")));
}

// What registration does at its end: navigate, then show the theory page.
void openTheoryPage(toolkit::TNotebook *book, toolkit::TWebBrowser *browser)
{
    browser->navigate(QString::fromStdString(records::dataPath(records::kTheoryFile)));
    book->setActivePage(QStringLiteral("1_2"));
}

} // namespace

class TestForm1Theory : public QObject {
    Q_OBJECT

public:
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void theoryPageInTheRealEngine()
    {
        labtest::ScopedLabFolder folder;
        labtest::DialogRecorder dialogs;
        // The sample lab's theory page, with its figures.
        QVERIFY(writeLab(folder, labtest::readBytes(sampleFile("1.htm"))));

        zentrav::TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *book = form.findChild<toolkit::TNotebook *>(QStringLiteral("Nb1"));
        auto *browser = form.findChild<toolkit::TWebBrowser *>(QStringLiteral("WebBrowser1"));
        QVERIFY(book && browser);
        QCOMPARE(book->activePage(), QStringLiteral("1_1"));
        QVERIFY(!browser->view());
        QCOMPARE(labtest::countEngineProcesses(), 0);

        openTheoryPage(book, browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->loadsFinished(), 1, 60000);
        QVERIFY(browser->lastLoadOk());
        QVERIFY(labtest::countEngineProcesses() > 0);
        QCOMPARE(browser->view()->geometry(), QRect(0, 0, 607, 363));
        QVERIFY(!browser->title().isEmpty());

        // Drawn: text and figures give many colours, not a blank frame.
        auto colours = [&] {
            std::set<QRgb> seen;
            const QImage img = browser->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < img.height(); y += 2)
                for (int x = 0; x < img.width(); x += 2)
                    seen.insert(img.pixel(x, y));
            return int(seen.size());
        };
        int drawn = 0;
        labtest::waitUntil([&] { return (drawn = colours()) > 16; });
        QVERIFY2(drawn > 16, qPrintable(QString::number(drawn)));
        const QString dir = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        if (QDir().mkpath(dir))
            labtest::saveScreenshot(form.grab().toImage(), dir + QStringLiteral("/zentrav_theory_loaded.png"));

        QTest::mouseClick(form.findChild<toolkit::TdxfColorButton *>(QStringLiteral("dxfColorButton3")), Qt::LeftButton);
        QCOMPARE(book->activePage(), QStringLiteral("2"));
        QVERIFY(dialogs.requests.isEmpty());
    }

    // "Далее..." on the theory page ends the page's renderer process: a script
    // that would keep a core busy and memory that the page holds go with it.
    void leavingTheTheoryPageEndsIt_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("endless script")
            << QByteArray("<html><body><script>document.title = 'running';"
                          "setTimeout(function () { for (;;) {} }, 0);</script></body></html>");
        QTest::newRow("memory held")
            << QByteArray("<html><body><script>var keep = [];"
                          "for (var i = 0; i < 8; ++i) { var a = new Uint8Array(32 << 20); a.fill(1); keep.push(a); }"
                          "document.title = 'running';</script></body></html>");
    }
    void leavingTheTheoryPageEndsIt()
    {
        QFETCH(QByteArray, page);
        labtest::ScopedLabFolder folder;
        labtest::DialogRecorder dialogs;
        QVERIFY(writeLab(folder, page));
        zentrav::TForm1 form;
        form.show();
        auto *book = form.findChild<toolkit::TNotebook *>(QStringLiteral("Nb1"));
        auto *browser = form.findChild<toolkit::TWebBrowser *>(QStringLiteral("WebBrowser1"));
        openTheoryPage(book, browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->title(), QStringLiteral("running"), 60000);
        const qint64 renderer = browser->rendererPid();
        QVERIFY(labtest::processRuns(renderer));

        QTest::mouseClick(form.findChild<toolkit::TdxfColorButton *>(QStringLiteral("dxfColorButton3")), Qt::LeftButton);
        QCOMPARE(book->activePage(), QStringLiteral("2"));
        QTRY_VERIFY_WITH_TIMEOUT(!labtest::processRuns(renderer), 60000);
        QVERIFY(!browser->view());
        QVERIFY(dialogs.requests.isEmpty());
    }
};

QTEST_MAIN(TestForm1Theory)
#include "tst_form1_theory.moc"
