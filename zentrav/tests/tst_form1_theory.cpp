// The theory page in the real browser engine (offscreen): no engine process
// runs while the title page is shown; the page that registration opens loads
// by itself and is drawn in the frame of the theory page.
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
        const QString sample = qEnvironmentVariable("LAB_SOURCE_DIR") + QStringLiteral("/sample/1.htm");
        QVERIFY(QFile::copy(sample, folder.file(QStringLiteral("1.htm"))));
        QVERIFY(QFile::copy(qEnvironmentVariable("LAB_SOURCE_DIR") + QStringLiteral("/sample/1.rtf"),
                            folder.file(QStringLiteral("1.rtf"))));

        zentrav::TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *book = form.findChild<toolkit::TNotebook *>(QStringLiteral("Nb1"));
        auto *browser = form.findChild<toolkit::TWebBrowser *>(QStringLiteral("WebBrowser1"));
        QVERIFY(book && browser);
        QCOMPARE(book->activePage(), QStringLiteral("1_1"));
        QVERIFY(!browser->view());
        QCOMPARE(labtest::countEngineProcesses(), 0);

        // What registration does at its end: navigate, then show the theory page.
        browser->navigate(QString::fromStdString(records::dataPath(records::kTheoryFile)));
        book->setActivePage(QStringLiteral("1_2"));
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
};

QTEST_MAIN(TestForm1Theory)
#include "tst_form1_theory.moc"
