// The browser control on the real engine (offscreen): no engine before the
// first navigation, a page that loads by itself and is drawn, a missing page
// shown by the engine, navigations refused at once, a preloaded engine, and a
// page that sees only its own files: hostile pages that try to show or read
// files elsewhere show nothing of them.
#include "dialogrecorder.h"
#include "engineprocesses.h"
#include "labtest.h"
#include "toolkit/errors.h"
#include "toolkit/guarded.h"
#include "toolkit/webbrowser.h"
#include "wait.h"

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

bool hasRed(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c(img.pixel(x, y));
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

bool hasBlue(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(0, 0, 255))
                return true;
    return false;
}

// A probe page: %PROBE% tries to show or read something red; once the page and
// whatever the probe waits for (window.probe) have settled, a blue square appears.
const char kProbePage[] =
    "<html><body style='margin:0;background:#fff'>%PROBE%"
    "<div id='done' style='position:absolute;left:500px;top:300px;width:40px;height:40px'></div>"
    "<script>window.addEventListener('load', function () {"
    "  Promise.resolve(window.probe).catch(function () {}).then(function () {"
    "    setTimeout(function () { document.getElementById('done').style.background = '#00f'; }, 100); }); });"
    "</script></body></html>";

const char kRedPage[] = "<html><body style='margin:0;background:#f00'>red</body></html>";

const char kPage[] = "<html><body style='margin:0;background:#fff'>"
                     "<h1 style='color:#036'>Операционный усилитель</h1>"
                     "<div style='width:200px;height:80px;background:#0a0'></div>"
                     "<p style='color:#900'>Коэффициент усиления</p></body></html>";

// A window with the control where the theory page has it, its events counted.
struct BrowserWindow {
    QWidget window;
    TWebBrowser *browser = new TWebBrowser(&window);
    QList<bool> completed;
    int ready = 0;

    BrowserWindow()
    {
        window.resize(640, 400);
        browser->setGeometry(20, 20, 607, 363);
        browser->OnDocumentComplete = [this](bool ok) { completed << ok; };
        browser->OnEngineReady = [this] { ++ready; };
        window.show();
    }
    // Waits until the engine has drawn something (the heading, the green
    // block and the text of kPage); the colours it drew.
    int drawnColours() const
    {
        int colours = 0;
        labtest::waitUntil([&] { return (colours = distinctColours(browser->grab().toImage())) > 8; });
        return colours;
    }
};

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
        QTest::newRow("http") << "http://127.0.0.1/1.htm";
        QTest::newRow("https") << "https://example.org/";
        QTest::newRow("data") << "data:text/html,<b>x</b>";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("view-source") << "view-source:file:///etc/passwd";
        QTest::newRow("about:blank") << "about:blank";
        QTest::newRow("file url with a host") << "file://server/srv/1.htm";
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
        BrowserWindow w;
        TWebBrowser *browser = w.browser;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        // The blank control holds no engine and no helper process yet.
        QVERIFY(!browser->view());
        QCOMPARE(labtest::countEngineProcesses(), 0);

        browser->navigate(QStringLiteral("1.htm"));
        QVERIFY(browser->view());
        QCOMPARE(w.completed.size(), 0); // navigate() does not wait for the page
        QTRY_COMPARE_WITH_TIMEOUT(w.completed, QList<bool>{true}, 60000);
        QVERIFY(browser->lastLoadOk());
        QCOMPARE(browser->url(), QUrl::fromLocalFile(folder_->file(QStringLiteral("1.htm"))));
        QVERIFY(labtest::countEngineProcesses() > 0);
        const int colours = w.drawnColours();
        QVERIFY2(colours > 8, qPrintable(QString::number(colours)));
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

    void pageMayLoad_data()
    {
        // %LAB% is the lab folder (which holds 1.htm), %OUT% a folder outside it.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the page") << "file://%LAB%/1.htm" << true;
        QTest::newRow("the page with an anchor") << "file://%LAB%/1.htm#p2" << true;
        QTest::newRow("a picture of its own") << "file://%LAB%/1_files/red.png" << true;
        QTest::newRow("deeper in its own folder") << "file://%LAB%/1_files/sub/red.png" << true;
        QTest::newRow("missing in its own folder") << "file://%LAB%/1_files/absent.png" << true;
        QTest::newRow("the blank page") << "about:blank" << true;
        QTest::newRow("beside the page") << "file://%LAB%/red.png" << false;
        QTest::newRow("the journal beside it") << "file://%LAB%/Students.DAT" << false;
        QTest::newRow("its pictures folder itself") << "file://%LAB%/1_files/" << false;
        QTest::newRow("the lab folder itself") << "file://%LAB%/" << false;
        QTest::newRow("up out of its folder") << "file://%LAB%/1_files/../red.png" << false;
        QTest::newRow("a link out of its folder") << "file://%LAB%/1_files/link.png" << false;
        QTest::newRow("a folder of a like name") << "file://%LAB%/1_filesx/red.png" << false;
        QTest::newRow("outside") << "file://%OUT%/red.png" << false;
        QTest::newRow("the system's accounts") << "file:///etc/passwd" << false;
        QTest::newRow("file url with a host") << "file://server%LAB%/1_files/red.png" << false;
        QTest::newRow("http") << "http://127.0.0.1/1_files/red.png" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("javascript") << "javascript:void(0)" << false;
        QTest::newRow("blob") << "blob:file:///0f0e-11" << false;
        QTest::newRow("filesystem") << "filesystem:file:///temporary/x" << false;
        QTest::newRow("view-source") << "view-source:file://%LAB%/1.htm" << false;
        QTest::newRow("chrome") << "chrome://version" << false;
        QTest::newRow("other about pages") << "about:version" << false;
    }
    void pageMayLoad()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QTemporaryDir outside;
        makeHostileLab(outside.path());
        const QString lab = QFileInfo(folder_->path()).canonicalFilePath();
        const QUrl address(url.replace(QStringLiteral("%LAB%"), lab).replace(QStringLiteral("%OUT%"), outside.path()));
        QCOMPARE(TWebBrowser::pageMayLoad(QUrl::fromLocalFile(lab + QStringLiteral("/1.htm")), address), allowed);
        // No page, or a page at another address, allows nothing of its own.
        QVERIFY(!TWebBrowser::pageMayLoad(QUrl(), address) || address == QUrl(QStringLiteral("about:blank")));
    }

    // A hostile page in the real engine: what it may show is seen, what lies
    // elsewhere is not, whichever way the page reaches for it.
    void hostilePageSeesOnlyItsOwnFiles_data()
    {
        // %LAB% is the lab folder, %OUT% a folder outside it; every file there is red.
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("seen");
        const QString img = QStringLiteral("<img src='%1' width='200' height='100'>");
        const QString frame = QStringLiteral("<iframe src='%1' width='200' height='100' style='border:0'></iframe>");
        const QString xhr = QStringLiteral(
            "<script>try { var x = new XMLHttpRequest(); x.open('GET', '%1', false); x.send();"
            " if (x.responseText.length) document.body.style.background = '#f00'; } catch (e) {}</script>");
        const QString fetch = QStringLiteral(
            "<script>window.probe = fetch('%1').then(function (r) { return r.text(); })"
            ".then(function (t) { if (t.length) document.body.style.background = '#f00'; });</script>");
        // Navigations once the page has loaded, with time to arrive before the blue square.
        const QString afterLoad = QStringLiteral(
            "<script>window.probe = new Promise(function (done) { window.addEventListener('load', function () {"
            " %1; setTimeout(done, 500); }); });</script>");
        const QString go = afterLoad.arg(QStringLiteral("location.href = '%1'"));
        const QString link = QStringLiteral("<a id='a' href='%1'>x</a>")
                           + afterLoad.arg(QStringLiteral("document.getElementById('a').click()"));

        QTest::newRow("picture of its own") << img.arg(QStringLiteral("1_files/red.png")) << true;
        QTest::newRow("picture deeper in its own folder") << img.arg(QStringLiteral("1_files/sub/red.png")) << true;
        QTest::newRow("frame of its own") << frame.arg(QStringLiteral("1_files/red.htm")) << true;
        QTest::newRow("request of its own") << xhr.arg(QStringLiteral("1_files/red.htm")) << true;

        QTest::newRow("picture outside") << img.arg(QStringLiteral("file://%OUT%/red.png")) << false;
        QTest::newRow("picture beside the page") << img.arg(QStringLiteral("red.png")) << false;
        QTest::newRow("picture up out of its folder") << img.arg(QStringLiteral("1_files/../red.png")) << false;
        QTest::newRow("picture through a link") << img.arg(QStringLiteral("1_files/link.png")) << false;
        QTest::newRow("style background outside")
            << QStringLiteral("<div style=\"width:200px;height:100px;background:url('file://%OUT%/red.png')\"></div>") << false;
        QTest::newRow("frame outside") << frame.arg(QStringLiteral("file://%OUT%/red.htm")) << false;
        QTest::newRow("frame beside the page") << frame.arg(QStringLiteral("red.htm")) << false;
        QTest::newRow("data frame") << frame.arg(QStringLiteral("data:text/html,<body style=background:red>")) << false;
        QTest::newRow("request outside") << xhr.arg(QStringLiteral("file://%OUT%/red.htm")) << false;
        QTest::newRow("request beside the page") << xhr.arg(QStringLiteral("red.htm")) << false;
        QTest::newRow("fetch outside") << fetch.arg(QStringLiteral("file://%OUT%/red.htm")) << false;
        QTest::newRow("script goes outside") << go.arg(QStringLiteral("file://%OUT%/red.htm")) << false;
        QTest::newRow("link followed outside") << link.arg(QStringLiteral("file://%OUT%/red.htm")) << false;
        QTest::newRow("script goes to a blob page")
            << go.arg(QStringLiteral("' + URL.createObjectURL(new Blob(['<body style=background:red>'], {type: 'text/html'})) + '"))
            << false;
    }
    void hostilePageSeesOnlyItsOwnFiles()
    {
        QFETCH(QString, probe);
        QFETCH(bool, seen);
        QTemporaryDir outside;
        makeHostileLab(outside.path());
        const QString page = QString::fromLatin1(kProbePage).replace(QStringLiteral("%PROBE%"),
                                                                     probe.replace(QStringLiteral("%LAB%"), folder_->path()).replace(QStringLiteral("%OUT%"), outside.path()));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm")), page.toUtf8()));

        TWebBrowser browser;
        browser.resize(607, 363);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.navigate(QStringLiteral("1.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(browser.loadsFinished() > 0, 60000);
        // Until the probe has settled (blue), or what it must not show is there.
        QImage shot;
        const bool settled = labtest::waitUntil([&] {
            shot = browser.grab().toImage();
            return hasBlue(shot) || (!seen && hasRed(shot));
        });
        QVERIFY(settled);
        QCOMPARE(hasRed(shot), seen);
        QCOMPARE(browser.url(), QUrl::fromLocalFile(folder_->file(QStringLiteral("1.htm"))));
    }

    // A folder in the page's place shows no listing of what it holds.
    void folderInPlaceOfThePageShowsNoListing()
    {
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("1.htm")));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm/Students.DAT")), QByteArray("journal")));
        TWebBrowser browser;
        browser.resize(607, 363);
        browser.show();
        labtest::DialogRecorder dialogs;
        browser.navigate(QStringLiteral("1.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(browser.loadsFinished(), 1, 60000);
        QVERIFY(!browser.lastLoadOk());
        QVERIFY2(!browser.title().contains(QStringLiteral("Index of")), qPrintable(browser.title()));
        QVERIFY(dialogs.requests.isEmpty());
    }

    // Preloaded: the engine runs on a blank, hidden page before any navigation,
    // and the page asked for later is the one that counts as loaded.
    void preloadedEngineShowsThePageAskedFor()
    {
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm")), QByteArray(kPage)));
        BrowserWindow w;
        TWebBrowser *browser = w.browser;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        browser->preload();
        QTRY_VERIFY_WITH_TIMEOUT(browser->engineReady(), 60000);
        QCOMPARE(w.ready, 1);
        QVERIFY(labtest::countEngineProcesses() > 0);
        QVERIFY(!browser->view()->isVisible());
        QCOMPARE(browser->loadsFinished(), 0);
        QVERIFY(w.completed.isEmpty());
        browser->preload(); // once is enough
        browser->navigate(QStringLiteral("1.htm"));
        QVERIFY(browser->view()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(w.completed, QList<bool>{true}, 60000);
        QCOMPARE(w.ready, 1);
        const int colours = w.drawnColours();
        QVERIFY2(colours > 8, qPrintable(QString::number(colours)));
    }

    // A page asked for while the engine starts, at any moment of its start
    // (a student quicker than the engine): the engine gets ready, and the
    // page's load is reported once, as the page's, and it is drawn.
    void navigatedWhileTheEngineStarts_data()
    {
        QTest::addColumn<int>("afterMs"); // from the preload to the navigation
        for (int ms : {0, 5, 10, 20, 50, 100, 200, 400})
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
    }
    void navigatedWhileTheEngineStarts()
    {
        QFETCH(int, afterMs);
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm")), QByteArray(kPage)));
        BrowserWindow w;
        TWebBrowser *browser = w.browser;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        browser->preload();
        // The click that navigates comes this long after the start, with the
        // engine's events handled meanwhile.
        QTest::qWait(afterMs);
        browser->navigate(QStringLiteral("1.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(w.completed, QList<bool>{true}, labtest::kWaitMs);
        QCOMPARE(browser->loadsFinished(), 1);
        QCOMPARE(browser->url(), QUrl::fromLocalFile(folder_->file(QStringLiteral("1.htm"))));
        QVERIFY(browser->engineReady());
        QCOMPARE(w.ready, 1);
        const int colours = w.drawnColours();
        QVERIFY2(colours > 8, qPrintable(QString::number(colours)));
    }

private:
    static void writeRedFiles(const QString &dir)
    {
        QImage red(200, 100, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(dir + QStringLiteral("/red.png")));
        QVERIFY(labtest::writeBytes(dir + QStringLiteral("/red.htm"), QByteArray(kRedPage)));
    }

    // Red files outside, beside the page, in its pictures folder and below it,
    // and a link from its pictures folder to the red picture outside.
    void makeHostileLab(const QString &outside)
    {
        writeRedFiles(outside);
        writeRedFiles(folder_->path());
        QVERIFY(QDir(folder_->path()).mkpath(QStringLiteral("1_files/sub")));
        writeRedFiles(folder_->file(QStringLiteral("1_files")));
        writeRedFiles(folder_->file(QStringLiteral("1_files/sub")));
        QVERIFY(QFile::link(outside + QStringLiteral("/red.png"), folder_->file(QStringLiteral("1_files/link.png"))));
    }

    std::unique_ptr<labtest::ScopedLabFolder> folder_;
};

QTEST_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
