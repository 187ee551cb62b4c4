// The browser control on the real engine (offscreen): no engine before the
// first navigation, a page that loads by itself and is drawn, a missing page
// shown by the engine, and navigations refused at once.
#include "dialogrecorder.h"
#include "engineprocesses.h"
#include "labtest.h"
#include "toolkit/errors.h"
#include "toolkit/guarded.h"
#include "toolkit/webbrowser.h"

#include <QtTest>

#include <set>

using toolkit::TWebBrowser;

namespace {

int distinctColours(const QImage &image)
{
    std::set<QRgb> colours;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    return int(colours.size());
}

const char kPage[] = "<html><body style='margin:0;background:#fff'>"
                     "<h1 style='color:#036'>Операционный усилитель</h1>"
                     "<div style='width:200px;height:80px;background:#0a0'></div>"
                     "<p style='color:#900'>Коэффициент усиления</p></body></html>";

} // namespace

class TestWebBrowser : public QObject {
    Q_OBJECT

public:
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void init() { folder_ = std::make_unique<labtest::ScopedLabFolder>(); }
    void cleanup() { folder_.reset(); }

    void addressToUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url"); // %1 is the current folder
        QTest::newRow("name in the current folder") << "1.htm" << "file://%1/1.htm";
        QTest::newRow("absolute path") << "/srv/lab/1.htm" << "file:///srv/lab/1.htm";
        QTest::newRow("path from the root folder") << "//1.htm" << "file:///1.htm";
        QTest::newRow("cyrillic and blanks") << "/srv/лаб 1/1.htm" << "file:///srv/лаб 1/1.htm";
        QTest::newRow("file url") << "file:///srv/1.htm" << "file:///srv/1.htm";
        QTest::newRow("about:blank") << "about:blank" << "about:blank";
        QTest::newRow("surrounding blanks") << "  /srv/1.htm " << "file:///srv/1.htm";
    }
    void addressToUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        QCOMPARE(TWebBrowser::addressToUrl(address), QUrl(url.replace(QStringLiteral("%1"), QDir::currentPath())));
    }

    void refusedAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("malformed url") << "http://exa mple.org/";
    }
    void refusedAtOnce()
    {
        QFETCH(QString, address);
        labtest::DialogRecorder dialogs;
        TWebBrowser browser;
        toolkit::guarded([&] { browser.navigate(address); });
        // The text ends in a quotation mark, which sorts before the full stop: none is added.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Cannot navigate to \"%1\"").arg(address)});
        QVERIFY(!browser.view()); // refused before any engine was started
    }

    void pageLoadsByItselfAndIsDrawn()
    {
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm")), QByteArray(kPage)));
        QWidget window;
        window.resize(640, 400);
        auto *browser = new TWebBrowser(&window);
        browser->setGeometry(20, 20, 607, 363);
        QList<bool> completed;
        browser->OnDocumentComplete = [&](bool ok) { completed << ok; };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The blank control holds no engine and no helper process yet.
        QVERIFY(!browser->view());
        QCOMPARE(labtest::countEngineProcesses(), 0);

        browser->navigate(QStringLiteral("1.htm"));
        QVERIFY(browser->view());
        QCOMPARE(completed.size(), 0); // navigate() does not wait for the page
        QTRY_COMPARE_WITH_TIMEOUT(completed, QList<bool>{true}, 60000);
        QVERIFY(browser->lastLoadOk());
        QCOMPARE(browser->url(), QUrl::fromLocalFile(folder_->file(QStringLiteral("1.htm"))));
        QVERIFY(labtest::countEngineProcesses() > 0);
        // Something is drawn: the heading, the green block and the text.
        QTRY_VERIFY_WITH_TIMEOUT(distinctColours(browser->grab().toImage()) > 8, 60000);
    }

    void missingPageIsShownByTheEngine()
    {
        TWebBrowser browser;
        browser.resize(400, 300);
        browser.show();
        labtest::DialogRecorder dialogs;
        toolkit::guarded([&] { browser.navigate(QStringLiteral("absent.htm")); });
        QTRY_COMPARE_WITH_TIMEOUT(browser.loadsFinished(), 1, 60000);
        QVERIFY(!browser.lastLoadOk());
        QVERIFY(dialogs.requests.isEmpty());
    }

private:
    std::unique_ptr<labtest::ScopedLabFolder> folder_;
};

QTEST_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
