// The module toolkit_webengine: an EngineView on QWebEngineView, with a
// profile of its own whose requests and navigations pass a filter.
#include "engineview.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

using Filter = std::function<bool(const QUrl &)>;

// Every request of the profile's pages, before it is made (on the GUI thread).
class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    RequestFilter(const Filter &filter, QObject *parent) : QWebEngineUrlRequestInterceptor(parent), filter_(filter) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!filter_ || !filter_(info.requestUrl()))
            info.block(true);
    }

private:
    const Filter &filter_;
};

// Navigations of every frame, links and scripts among them, and no new windows.
class FilteredPage : public QWebEnginePage {
public:
    FilteredPage(const Filter &filter, QWebEngineProfile *profile) : QWebEnginePage(profile), filter_(filter) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return filter_ && filter_(url);
    }

private:
    const Filter &filter_;
};

class QtEngineView : public toolkit::EngineView {
public:
    explicit QtEngineView(QWidget *parent)
        : profile_(new QWebEngineProfile), // no storage name: off the record
          view_(new QWebEngineView(parent))
    {
        profile_->setUrlRequestInterceptor(new RequestFilter(mayLoad, profile_));
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings *settings = profile_->settings();
        // Local files stay readable to local pages, or the page could not show
        // its own pictures; which files it reaches is the filter's to say.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        page_ = new FilteredPage(mayLoad, profile_);
        view_->setPage(page_);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_.data(), [this](const QWebEngineLoadingInfo &info) {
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
