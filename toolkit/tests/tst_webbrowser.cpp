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

#include <QDialog>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

#include <cstdio>
#include <unistd.h>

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

// A logger on the loopback: a UDP port and a TCP port, and whatever arrives at
// either of them (a datagram, a connection, its bytes).
class TrafficLogger : public QObject {
public:
    TrafficLogger()
    {
        udp_.bind(QHostAddress::LocalHost, 0);
        tcp_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&udp_, &QUdpSocket::readyRead, this, [this] {
            while (udp_.hasPendingDatagrams()) {
                QByteArray datagram(int(qMax<qint64>(udp_.pendingDatagramSize(), 0)), Qt::Uninitialized);
                udp_.readDatagram(datagram.data(), datagram.size());
                log_ << QStringLiteral("UDP datagram of %1 bytes").arg(datagram.size());
            }
        });
        QObject::connect(&tcp_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = tcp_.nextPendingConnection()) {
                log_ << QStringLiteral("TCP connection");
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    log_ << QStringLiteral("TCP: ") + QString::fromLatin1(socket->readAll().left(60).toPercentEncoding(" /:=?&"));
                });
            }
        });
    }
    bool listening() const { return udp_.state() == QAbstractSocket::BoundState && tcp_.isListening(); }
    int udpPort() const { return udp_.localPort(); }
    int tcpPort() const { return tcp_.serverPort(); }
    const QStringList &log() const { return log_; }

private:
    QUdpSocket udp_;
    QTcpServer tcp_;
    QStringList log_;
};

// A network probe page: window.probe is a promise that %TRY% settles (it gets
// `done`) once its attempt has run its course; a throw settles it too. Then
// the title says "settled".
const char kNetworkProbePage[] =
    "<html><body>Операционный усилитель<script>"
    "window.probe = new Promise(function (done) { try { %TRY% } catch (e) { done(); } });"
    "window.probe.then(function () { document.title = 'settled'; });"
    "</script></body></html>";

// A worker's attempts through a socket, a request and a transport; `report` once each has run its course.
const char kWorkerAttempts[] =
    "function attempt(report) {"
    "  var left = 3; function one() { if (--left === 0) report(); }"
    "  try { var ws = new WebSocket('ws://127.0.0.1:%TCP%/'); ws.onclose = one; } catch (e) { one(); }"
    "  try { fetch('http://127.0.0.1:%TCP%/', {method: 'POST', body: 'text'}).then(one, one); } catch (e) { one(); }"
    "  try { var t = new WebTransport('https://127.0.0.1:%UDP%/'); t.closed.then(one, one); } catch (e) { one(); }"
    "}";

// Swaps a symbolic link between two targets, over and over, on a thread of its
// own until it is destroyed.
class LinkSwapper {
public:
    LinkSwapper(const QString &link, const QString &first, const QString &second)
        : link_(QFile::encodeName(link)), fresh_(link_ + ".new"), targets_{QFile::encodeName(first), QFile::encodeName(second)}
    {
        thread_ = std::thread([this] {
            for (int i = 0; !stop_; i ^= 1, ++swaps_) {
                ::unlink(fresh_.constData());
                if (::symlink(targets_[i].constData(), fresh_.constData()) == 0)
                    ::rename(fresh_.constData(), link_.constData());
            }
        });
    }
    ~LinkSwapper()
    {
        stop_ = true;
        thread_.join();
    }
    int swaps() const { return swaps_; }

private:
    QByteArray link_;
    QByteArray fresh_;
    QByteArray targets_[2];
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

// Counts the dialog boxes that are shown, and closes each at once.
class BoxCounter : public QObject {
public:
    BoxCounter() { qApp->installEventFilter(this); }
    ~BoxCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QDialog *>(watched)) {
                ++shown;
                QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
            }
        return QObject::eventFilter(watched, event);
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

    // A page that tries every way out to the network finds none: nothing of
    // it arrives at a logger on the loopback, neither by UDP nor by TCP.
    void pageSendsNothingOut_data()
    {
        QTest::addColumn<QString>("attempt");
        // A peer connection that gathers its candidates through a STUN server
        // and TURN servers over UDP and TCP, offering a data channel.
        const QString peer = QStringLiteral(
            "var pc = new %1({iceServers: [{urls: 'stun:127.0.0.1:%UDP%'},"
            " {urls: ['turn:127.0.0.1:%UDP%?transport=udp', 'turn:127.0.0.1:%TCP%?transport=tcp'],"
            "  username: 'student', credential: 'secret'}]});"
            "pc.createDataChannel(document.body.textContent);"
            "pc.onicegatheringstatechange = function () { if (pc.iceGatheringState === 'complete') done(); };"
            "pc.createOffer().then(function (offer) { return pc.setLocalDescription(offer); }).catch(done);");
        // Then one more request of the page's own, so that what went before has been sent.
        const QString thenOwn = QStringLiteral("var own = new XMLHttpRequest(); own.onloadend = done;"
                                               " own.open('GET', '1_files/own.htm'); own.send();");
        QTest::newRow("peer connection") << peer.arg(QStringLiteral("RTCPeerConnection"));
        QTest::newRow("prefixed peer connection") << peer.arg(QStringLiteral("webkitRTCPeerConnection"));
        QTest::newRow("peer connection of a new frame")
            << QStringLiteral("var f = document.createElement('iframe'); document.body.appendChild(f);")
                   + peer.arg(QStringLiteral("f.contentWindow.RTCPeerConnection"));
        QTest::newRow("peer connection of a frame of its own")
            << QStringLiteral("var f = document.createElement('iframe'); f.src = '1_files/own.htm';"
                              " f.onload = function () { try {")
                   + peer.arg(QStringLiteral("f.contentWindow.RTCPeerConnection"))
                   + QStringLiteral("} catch (e) { done(); } }; document.body.appendChild(f);");
        QTest::newRow("web socket")
            << QStringLiteral("var ws = new WebSocket('ws://127.0.0.1:%TCP%/'); ws.onclose = done;");
        QTest::newRow("request kept alive")
            << QStringLiteral("fetch('http://127.0.0.1:%TCP%/', {method: 'POST', keepalive: true,"
                              " body: document.body.textContent}).then(done, done);");
        QTest::newRow("beacon") << QStringLiteral("navigator.sendBeacon('http://127.0.0.1:%TCP%/', 'text');") + thenOwn;
        QTest::newRow("event source")
            << QStringLiteral("var es = new EventSource('http://127.0.0.1:%TCP%/');"
                              " es.onerror = function () { es.close(); done(); };");
        QTest::newRow("web transport")
            << QStringLiteral("var t = new WebTransport('https://127.0.0.1:%UDP%/'); t.closed.then(done, done);");
        for (const char *rel : {"preconnect", "dns-prefetch", "prefetch", "prerender", "preload"})
            QTest::newRow(qPrintable(QStringLiteral("link %1").arg(QLatin1String(rel))))
                << QStringLiteral("var l = document.createElement('link'); l.rel = '%1'; l.as = 'fetch';"
                                  " l.href = 'http://127.0.0.1:%TCP%/'; document.head.appendChild(l);")
                           .arg(QLatin1String(rel))
                       + thenOwn;
        QTest::newRow("picture") << QStringLiteral("var i = new Image(); i.onload = i.onerror = done;"
                                                   " i.src = 'http://127.0.0.1:%TCP%/';");
        QTest::newRow("form sent")
            << QStringLiteral("var f = document.createElement('form'); f.method = 'post';"
                              " f.action = 'http://127.0.0.1:%TCP%/'; document.body.appendChild(f); f.submit();")
                   + thenOwn;
        QTest::newRow("worker") << QStringLiteral("var w = new Worker('1_files/worker.js'); w.onmessage = done;"
                                                  " w.onerror = done;");
        QTest::newRow("worker from a blob")
            << QStringLiteral("var w = new Worker(URL.createObjectURL(new Blob(%WORKER%))); w.onmessage = done;"
                              " w.onerror = done;");
        QTest::newRow("shared worker")
            << QStringLiteral("var w = new SharedWorker('1_files/shared.js'); w.port.onmessage = done;"
                              " w.onerror = done;");
        QTest::newRow("service worker")
            << QStringLiteral("navigator.serviceWorker.register('1_files/worker.js').then(done, done);");
    }
    void pageSendsNothingOut()
    {
        QFETCH(QString, attempt);
        TrafficLogger logger;
        QVERIFY(logger.listening());
        const auto ports = [&](QString text) {
            return text.replace(QStringLiteral("%UDP%"), QString::number(logger.udpPort()))
                .replace(QStringLiteral("%TCP%"), QString::number(logger.tcpPort()));
        };
        QVERIFY(QDir(folder_->path()).mkpath(QStringLiteral("1_files")));
        const QString attempts = ports(QString::fromLatin1(kWorkerAttempts));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1_files/worker.js")),
                                    (attempts + QStringLiteral("attempt(function () { postMessage(1); });")).toUtf8()));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1_files/shared.js")),
                                    (attempts + QStringLiteral("onconnect = function (e) {"
                                                               " attempt(function () { e.ports[0].postMessage(1); }); };"))
                                        .toUtf8()));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1_files/own.htm")), QByteArray("<p>own</p>")));
        // The dedicated worker's text as the parts of a blob, for a worker the page makes itself.
        const QByteArray blobParts = QJsonDocument(QJsonArray{QString::fromUtf8(labtest::readBytes(
                                                       folder_->file(QStringLiteral("1_files/worker.js"))))})
                                         .toJson(QJsonDocument::Compact);
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm")),
                                    QString::fromLatin1(kNetworkProbePage)
                                        .replace(QStringLiteral("%TRY%"), ports(attempt))
                                        .replace(QStringLiteral("%WORKER%"), QString::fromUtf8(blobParts))
                                        .toUtf8()));

        TWebBrowser browser;
        browser.resize(607, 363);
        browser.show();
        browser.navigate(QStringLiteral("1.htm"));
        // Until the attempt has run its course, or something of it has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!logger.log().isEmpty() || browser.title() == QLatin1String("settled"), 60000);
        QVERIFY2(logger.log().isEmpty(), qPrintable(logger.log().join(QStringLiteral("; "))));
        QCOMPARE(browser.url(), QUrl::fromLocalFile(folder_->file(QStringLiteral("1.htm"))));
    }

    // A link in the pictures folder swapped between a file there and a file
    // outside while the page reads it, a thousand times: the page never gets
    // the outside file (a link is not followed), and its own files still come.
    void linkSwappedWhileReadGivesNothingOutside()
    {
        QTemporaryDir outside;
        QVERIFY(labtest::writeBytes(outside.filePath(QStringLiteral("secret.htm")), QByteArray("OUTSIDE")));
        QVERIFY(QDir(folder_->path()).mkpath(QStringLiteral("1_files")));
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1_files/inside.htm")), QByteArray("INSIDE")));
        QVERIFY(labtest::writeBytes(
            folder_->file(QStringLiteral("1.htm")),
            QByteArray("<html><body><script>"
                       "var seen = {INSIDE: 0, OUTSIDE: 0, none: 0}, left = 1000, chains = 8, own = '';"
                       "function read(path, then) { var x = new XMLHttpRequest();"
                       "  x.onloadend = function () { then(x.responseText || ''); }; x.open('GET', path); x.send(); }"
                       "function chain() { if (left-- <= 0) { if (--chains === 0) finish(); return; }"
                       "  read('1_files/swap.htm?' + left, function (t) {"
                       "    ++seen[t.indexOf('OUTSIDE') >= 0 ? 'OUTSIDE' : t.indexOf('INSIDE') >= 0 ? 'INSIDE' : 'none']; chain(); }); }"
                       "function finish() { read('1_files/inside.htm', function (t) {"
                       "  document.title = 'settled ' + seen.OUTSIDE + ' ' + seen.INSIDE + ' ' + seen.none + ' ' + t; }); }"
                       "for (var i = 0; i < 8; ++i) chain();"
                       "</script></body></html>")));
        const QString link = folder_->file(QStringLiteral("1_files/swap.htm"));
        QVERIFY(QFile::link(QStringLiteral("inside.htm"), link));

        TWebBrowser browser;
        browser.resize(607, 363);
        browser.show();
        LinkSwapper swapper(link, QStringLiteral("inside.htm"), outside.filePath(QStringLiteral("secret.htm")));
        browser.navigate(QStringLiteral("1.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(browser.title().startsWith(QLatin1String("settled ")), 120000);
        const QStringList counts = browser.title().split(QLatin1Char(' '));
        QVERIFY2(swapper.swaps() > 1000, qPrintable(QString::number(swapper.swaps())));
        // settled <outside> <inside> <none> <the own file>
        QCOMPARE(counts.size(), 5);
        QVERIFY2(counts[1] == QLatin1String("0"), qPrintable(browser.title()));
        QCOMPARE(counts[1].toInt() + counts[2].toInt() + counts[3].toInt(), 1000);
        QCOMPARE(counts[4], QStringLiteral("INSIDE"));
    }

    // The page's alert, confirm and prompt boxes answer at once, as a box
    // closed without a choice would, and none is shown.
    void scriptDialogsAnswerAtOnce()
    {
        QVERIFY(labtest::writeBytes(folder_->file(QStringLiteral("1.htm")),
                                    QByteArray("<html><body><script>"
                                               "for (var i = 0; i < 50; ++i) alert('box ' + i);"
                                               "document.title = 'settled ' + JSON.stringify([confirm('sure?'), prompt('name?', 'x')]);"
                                               "</script></body></html>")));
        BoxCounter boxes;
        TWebBrowser browser;
        browser.resize(607, 363);
        browser.show();
        browser.navigate(QStringLiteral("1.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(browser.title().startsWith(QLatin1String("settled ")), 60000);
        QCOMPARE(boxes.shown, 0);
        QCOMPARE(browser.title(), QStringLiteral("settled [false,null]"));
    }

    // A page that takes ever more memory gets no more than its bound: its
    // allocations are refused, or its renderer ends.
    void pageMemoryIsBounded_data()
    {
        QTest::addColumn<QString>("grow"); // one step of growth; throws when refused
        QTest::newRow("buffers") << QStringLiteral("var a = new Uint8Array(32 << 20); a.fill(1); keep.push(a);");
        QTest::newRow("script heap")
            << QStringLiteral("var a = []; for (var i = 0; i < (1 << 19); ++i) a.push({n: i, s: 'x' + i}); keep.push(a);");
    }
    void pageMemoryIsBounded()
    {
        QFETCH(QString, grow);
        const qint64 bound = qint64(1) << 30;
        QVERIFY(labtest::writeBytes(
            folder_->file(QStringLiteral("1.htm")),
            QStringLiteral("<html><body><script>var keep = [];"
                           "function step() { try { %1 } catch (e) { document.title = 'refused'; return; }"
                           " document.title = 'grown ' + keep.length; setTimeout(step, 0); }"
                           "step();</script></body></html>")
                .arg(grow)
                .toUtf8()));
        TWebBrowser browser;
        browser.resize(607, 363);
        browser.show();
        browser.navigate(QStringLiteral("1.htm"));
        QTRY_VERIFY_WITH_TIMEOUT(browser.title().startsWith(QLatin1String("grown ")), 60000);
        const qint64 pid = browser.rendererPid();
        QVERIFY(labtest::processRuns(pid));
        // Until the growth has been stopped, or the page has taken more than its bound.
        QTRY_VERIFY_WITH_TIMEOUT(!labtest::processRuns(pid) || browser.title() == QLatin1String("refused")
                                     || labtest::processDataBytes(pid) > bound,
                                 300000);
        QVERIFY2(labtest::processDataBytes(pid) <= bound,
                 qPrintable(QStringLiteral("%1 MiB").arg(labtest::processDataBytes(pid) >> 20)));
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
