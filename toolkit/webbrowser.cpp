#include "webbrowser.h"

#include "errors.h"
#include "guarded.h"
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

#include <unistd.h>

namespace toolkit {

void prepareBrowserEngine()
{
    // Chromium will not run its sandbox as root; switch it off only then.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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

QUrl TWebBrowser::url() const
{
    return engine_ ? engine_->url() : QUrl();
}

QString TWebBrowser::title() const
{
    return engine_ ? engine_->title() : QString();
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
    engine_->widget()->show();
    // A load asked for while the preload's blank page still loads would be
    // taken into that load and never reported as its own: it follows once
    // the blank page is there.
    if (!preloading_)
        engine_->load(url);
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
    engine_->mayLoad = [this](const QUrl &url) { return pageMayLoad(url_, url); };
    engine_->onLoadFinished = [this](bool ok, const QUrl &loaded) {
        const bool wasReady = engineReady_;
        engineReady_ = true;
        if (preloading_) {
            // The preload's blank page: the engine runs, and the page asked
            // for meanwhile is loaded now.
            preloading_ = false;
            if (!url_.isEmpty())
                engine_->load(url_);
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
