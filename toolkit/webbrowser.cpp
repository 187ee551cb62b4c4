#include "webbrowser.h"

#include "errors.h"
#include "guarded.h"
#include "pagefolder.h"
#include "webengine/engineview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace toolkit {

namespace {

// A loopback port that this program holds bound and never listens on: every
// connection to it is refused at once, and no other program can take it while
// this one runs.
int refusingPort()
{
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            if (fd >= 0)
                ::close(fd);
            return 1; // no loopback to bind: nothing answers there either
        }
        return int(ntohs(address.sin_port)); // the socket stays bound for the run
    }();
    return port;
}

} // namespace

void prepareBrowserEngine()
{
    // Chromium will not run its sandbox as root; switch it off only then.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine has no way to the network. Every connection it would make,
    // whatever interface of a page asks for it (requests, sockets, peer
    // connections over TCP), goes to a proxy that refuses it, the loopback
    // included; no name is looked up; QUIC is off, peer connections send no
    // UDP, and transports and workers shared between pages do not exist. A
    // page's script heap has a bound. Behind whatever flags were given (a
    // quotation left open there is closed first), so that these hold.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.count('"') % 2)
        flags += '"';
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--proxy-server=http://127.0.0.1:" + QByteArray::number(refusingPort())
           + " --proxy-bypass-list=<-loopback>"
             " \"--host-resolver-rules=MAP * ~NOTFOUND\""
             " --disable-quic"
             " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --disable-blink-features=WebTransport,SharedWorker"
             " --js-flags=--max-old-space-size=512";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString findBrowserEngineModule()
{
    // Beside the executable's folder: <prefix>/bin/zentrav finds
    // <prefix>/lib/lab/, build/zentrav/zentrav finds build/toolkit/.
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("toolkit_webengine.so");
    const QStringList candidates = {QDir::cleanPath(exeDir + QStringLiteral("/../lib/lab/") + name),
                                    QDir::cleanPath(exeDir + QStringLiteral("/../toolkit/") + name)};
    for (const QString &path : candidates)
        if (QFileInfo::exists(path))
            return path;
    throw EControlError(QStringLiteral("The browser engine module %1 is missing: %2 not found")
                            .arg(name, candidates.join(QStringLiteral(", "))));
}

namespace {

// The engine module's entry point, loaded once; the module stays loaded.
ToolkitCreateEngineView engineEntry()
{
    static ToolkitCreateEngineView entry = nullptr;
    if (entry)
        return entry;
    const QString path = findBrowserEngineModule();
    QLibrary module(path);
    entry = reinterpret_cast<ToolkitCreateEngineView>(module.resolve(TOOLKIT_ENGINE_ENTRY));
    if (!entry)
        throw EControlError(QStringLiteral("The browser engine cannot be loaded: %1").arg(module.errorString()));
    return entry;
}

} // namespace

TWebBrowser::TWebBrowser(QWidget *parent) : QWidget(parent)
{
    // The engine draws through OpenGL, and a window that has none when the
    // engine's view arrives is destroyed and made again as an OpenGL window:
    // a new native window, black until it is drawn, and the input sent to the
    // old one lost. A hidden OpenGL widget makes the window an OpenGL window
    // from the start. Only on the desktop platforms, whose windows can be
    // drawn through OpenGL (the offscreen platform of the tests cannot).
    const QString platform = QGuiApplication::platformName();
    if ((platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        && QOpenGLContext::globalShareContext()) {
        auto *glWindow = new QOpenGLWidget(this);
        glWindow->setObjectName(QStringLiteral("glWindow"));
        glWindow->setAttribute(Qt::WA_DontShowOnScreen);
        glWindow->hide();
    }
}

TWebBrowser::~TWebBrowser() = default;

QWidget *TWebBrowser::view() const
{
    return engine_ ? engine_->widget() : nullptr;
}

namespace {

bool isPageSchemeUrl(const QUrl &url)
{
    return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String(kPageHost);
}

// The path of a page-scheme address below the page's folder.
QString pageSchemePath(const QUrl &url)
{
    return url.path(QUrl::FullyDecoded).mid(1);
}

} // namespace

QUrl TWebBrowser::fileUrlOf(const QUrl &url) const
{
    if (!isPageSchemeUrl(url) || !folder_)
        return url;
    QUrl file = QUrl::fromLocalFile(folder_->folderPath() + QLatin1Char('/') + pageSchemePath(url));
    file.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    file.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return file;
}

QUrl TWebBrowser::url() const
{
    return engine_ ? fileUrlOf(engine_->url()) : QUrl();
}

QString TWebBrowser::title() const
{
    return engine_ ? engine_->title() : QString();
}

qint64 TWebBrowser::rendererPid() const
{
    return engine_ ? engine_->rendererPid() : 0;
}

namespace {

const QUrl &blankPage()
{
    static const QUrl blank(QStringLiteral("about:blank"));
    return blank;
}

// The real path of a local file, links resolved; a missing file keeps its
// cleaned absolute path (nothing to read, and the engine says it is missing).
QString realPath(const QString &path, bool *isFile)
{
    const QFileInfo info(path);
    *isFile = info.isFile();
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

bool TWebBrowser::pageMayLoad(const QUrl &pageUrl, const QUrl &url)
{
    // The empty page that every frame starts with holds nothing.
    if (url.matches(blankPage(), QUrl::RemoveFragment))
        return true;
    if (!pageUrl.isLocalFile() || !url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QFileInfo page(pageUrl.toLocalFile());
    const QString folder = QFileInfo(page.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    bool isFile = false;
    const QString target = realPath(url.toLocalFile(), &isFile);
    if (QFileInfo::exists(target) && !isFile)
        return false; // a folder: no listing
    const QString ownPage = folder + QLatin1Char('/') + page.fileName();
    const QString ownFiles = folder + QLatin1Char('/') + page.completeBaseName() + QStringLiteral("_files/");
    return target == ownPage || target.startsWith(ownFiles);
}

QUrl TWebBrowser::addressToUrl(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    // A scheme of two or more letters: "C:" stays a path, as does "/a:b".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::StrictMode);
    // Cleaned: at the root folder the data paths begin with "//", which a file
    // URL would read as the name of a host.
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(text)));
}

void TWebBrowser::navigate(const QString &address)
{
    const QUrl url = addressToUrl(address);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        throw EControlError(QStringLiteral("Cannot navigate to \"%1\"").arg(address));
    if (!engine_)
        createView();
    url_ = url;
    folder_ = std::make_unique<PageFolder>(url.toLocalFile());
    QUrl page;
    page.setScheme(QLatin1String(kPageScheme));
    page.setHost(QLatin1String(kPageHost));
    page.setPath(QLatin1Char('/') + folder_->pageName());
    page.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    page.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    engine_->widget()->show();
    pageUrl_ = page;
    // A load asked for while the preload's blank page still loads would be
    // taken into that load and never reported as its own: it follows once
    // the blank page is there.
    if (!preloading_)
        engine_->load(page);
}

void TWebBrowser::closePage()
{
    engine_.reset();
    folder_.reset();
    engineReady_ = false;
    preloading_ = false;
    update();
}

void TWebBrowser::preload()
{
    if (engine_)
        return;
    try {
        createView();
    } catch (const EControlError &) {
        return; // the navigation reports it
    }
    engine_->widget()->hide();
    preloading_ = true;
    engine_->load(blankPage());
}

void TWebBrowser::createView()
{
    engine_.reset(engineEntry()(this));
    // The page's own files only through the page scheme: a file address of
    // any kind is refused, and what the scheme may serve is opened below the
    // page's folder.
    engine_->mayLoad = [this](const QUrl &url) {
        if (url.matches(blankPage(), QUrl::RemoveFragment))
            return true;
        return isPageSchemeUrl(url) && pageMayLoad(url_, fileUrlOf(url));
    };
    engine_->openPageFile = [this](const QUrl &url) {
        if (!isPageSchemeUrl(url) || !folder_)
            return PageFolder::File{-1, PageFolder::Status::Refused};
        return folder_->open(pageSchemePath(url));
    };
    engine_->onLoadFinished = [this](bool ok, const QUrl &loaded) {
        const bool wasReady = engineReady_;
        engineReady_ = true;
        if (preloading_) {
            // The preload's blank page: the engine runs, and the page asked
            // for meanwhile is loaded now.
            preloading_ = false;
            if (!pageUrl_.isEmpty())
                engine_->load(pageUrl_);
            if (!wasReady && OnEngineReady)
                OnEngineReady();
            return;
        }
        if (loaded.matches(blankPage(), QUrl::RemoveFragment))
            return; // once a page is asked for, only that one counts
        ++loadsFinished_;
        lastLoadOk_ = ok;
        if (OnDocumentComplete)
            guarded([this, ok] { OnDocumentComplete(ok); });
    };
    engine_->widget()->setGeometry(rect());
}

void TWebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (engine_)
        engine_->widget()->setGeometry(rect());
}

void TWebBrowser::paintEvent(QPaintEvent *)
{
    if (engine_)
        return;
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

} // namespace toolkit
