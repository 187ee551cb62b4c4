// The module toolkit_webengine: an EngineView on QWebEngineView, with a
// profile of its own whose requests and navigations pass a filter, and whose
// pages read their files through the page scheme.
#include "engineview.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Filter = std::function<bool(const QUrl &)>;
using Opener = std::function<toolkit::PageFolder::File(const QUrl &)>;
using Status = toolkit::PageFolder::Status;

// The most memory (data: the heap and every private mapping) that the renderer
// process of a page may take. The sample theory page takes about 110 MiB.
constexpr rlim_t kRendererDataLimit = rlim_t(1) << 30;

// The page scheme, known to the engine before its first profile starts it: an
// address with a host (so that relative links and the page's own requests
// resolve), not counted as secure (a page on it gets none of the interfaces
// kept for secure pages, transports and service workers among them).
void registerPageScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(toolkit::kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Runs first in every document loaded into any frame, before the page's own
// scripts: takes away the interfaces that reach the network past the request
// filter (peer connections, which send where the page says over UDP and TCP,
// and transports, sockets, event streams and shared workers besides). The
// first, empty document of a new frame gets it only once loaded, so this is
// the second line: the engine's flags (prepareBrowserEngine) leave these
// interfaces no way out in any document.
const char kNoNetworkScript[] =
    "(function () {"
    "  var names = Object.getOwnPropertyNames(window);"
    "  for (var i = 0; i < names.length; ++i)"
    "    if (/^(webkit)?RTC|^WebTransport|^WebSocket|^EventSource$|^SharedWorker$/.test(names[i]))"
    "      try { delete window[names[i]]; } catch (e) {}"
    "})();";

// Every request of the profile's pages, before it is made (on the GUI thread).
// Workers are refused whatever their address: a page needs none, and what a
// shared worker connects to passes no filter.
class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    RequestFilter(const Filter &filter, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), filter_(filter) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeWorker:
        case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
        case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
            info.block(true);
            return;
        default:
            break;
        }
        if (!filter_ || !filter_(info.requestUrl()))
            info.block(true);
    }

private:
    const Filter &filter_;
};

// The page scheme: each address is opened by the toolkit, and the engine reads
// the file that was opened.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    PageSchemeHandler(const Opener &opener, QObject *parent) : QWebEngineUrlSchemeHandler(parent), opener_(opener) {}

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        if (job->requestMethod() != "GET" || !opener_) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const toolkit::PageFolder::File opened = opener_(job->requestUrl());
        switch (opened.status) {
        case Status::Opened:
            break;
        case Status::NotFound:
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        case Status::Refused:
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        case Status::Failed:
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        auto *file = new QFile;
        if (!file->open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(opened.fd);
            delete file;
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        // The engine reads the file on its own thread until the job ends.
        QObject::connect(job, &QObject::destroyed, file, &QObject::deleteLater);
        const QString name = job->requestUrl().fileName();
        job->reply(mimeTypes_.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1(), file);
    }

private:
    const Opener &opener_;
    QMimeDatabase mimeTypes_;
};

// Navigations of every frame, links and scripts among them, and no new windows.
// The page's script dialogs and file choosers answer at once, as a box closed
// without a choice would: none of them is shown, none holds the program.
class FilteredPage : public QWebEnginePage {
public:
    FilteredPage(const Filter &filter, QWebEngineProfile *profile) : QWebEnginePage(profile), filter_(filter) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return filter_ && filter_(url);
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }

private:
    const Filter &filter_;
};

// Lowers (never raises) the renderer's bound on its data; its allocations past
// the bound fail, and the engine ends the process.
void boundRendererMemory(qint64 pid)
{
    if (pid <= 0)
        return;
    struct rlimit limit {};
    if (::prlimit(pid_t(pid), RLIMIT_DATA, nullptr, &limit) != 0)
        return;
    limit.rlim_cur = std::min(limit.rlim_cur, kRendererDataLimit);
    limit.rlim_max = std::min(limit.rlim_max, kRendererDataLimit);
    ::prlimit(pid_t(pid), RLIMIT_DATA, &limit, nullptr);
}

class QtEngineView : public toolkit::EngineView {
public:
    explicit QtEngineView(QWidget *parent)
        : profile_((registerPageScheme(), new QWebEngineProfile)), // no storage name: off the record
          view_(new QWebEngineView(parent))
    {
        profile_->setUrlRequestInterceptor(new RequestFilter(mayLoad, profile_));
        profile_->installUrlSchemeHandler(toolkit::kPageScheme, new PageSchemeHandler(openPageFile, profile_));
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineScript noNetwork;
        noNetwork.setName(QStringLiteral("no-network"));
        noNetwork.setSourceCode(QString::fromLatin1(kNoNetworkScript));
        noNetwork.setInjectionPoint(QWebEngineScript::DocumentCreation);
        noNetwork.setWorldId(QWebEngineScript::MainWorld);
        noNetwork.setRunsOnSubFrames(true);
        profile_->scripts()->insert(noNetwork);
        QWebEngineSettings *settings = profile_->settings();
        // The page's files come through the page scheme: no file is read by the engine.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        page_ = new FilteredPage(mayLoad, profile_);
        view_->setPage(page_);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_.data(), [this](const QWebEngineLoadingInfo &info) {
            // Each load may bring a renderer process of its own; the page's
            // scripts run only once its document has arrived, after the start.
            boundRendererMemory(page_->renderProcessPid());
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && onLoadFinished)
                onLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus, info.url());
        });
    }
    ~QtEngineView() override
    {
        // The page before its profile, the view before the page it shows.
        delete view_.data();
        delete page_;
        delete profile_;
    }

    QWidget *widget() override { return view_; }
    void load(const QUrl &url) override { page_->load(url); }
    QUrl url() const override { return page_->url(); }
    QString title() const override { return page_->title(); }
    qint64 rendererPid() const override { return page_->renderProcessPid(); }

private:
    QWebEngineProfile *profile_;
    QPointer<QWebEngineView> view_;
    QWebEnginePage *page_ = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT toolkit::EngineView *toolkit_create_engine_view(QWidget *parent)
{
    return new QtEngineView(parent);
}
