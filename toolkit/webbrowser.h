// TWebBrowser: the browser control of the theory page, on Qt WebEngine.
//
// The engine costs hundreds of milliseconds and a helper process
// (QtWebEngineProcess), and its libraries alone slow every start, so the
// control loads the engine module (webengine/engineview.h) and makes its view
// only at the first navigation: before it, it is a blank white area. navigate() starts loading
// and returns at once; the page loads on its own and a page that cannot be
// found is shown by the engine itself. An address that cannot be navigated to
// at all (empty, or not a valid address), or an engine that cannot be loaded,
// raises EControlError.
//
// prepareBrowserEngine() must run before the QApplication is created: the
// engine needs contexts shared between windows, and, when the program runs as
// root, its sandbox switched off (Chromium refuses to start sandboxed as root).
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace toolkit {

class EngineView;

void prepareBrowserEngine();

class TWebBrowser : public QWidget {
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // A local file path (made absolute against the current folder) or a URL
    // with a scheme ("file:", "about:", "http:" ...).
    void navigate(const QString &address);
    static QUrl addressToUrl(const QString &address);

    // Runs through the user-event boundary when a navigation has finished,
    // with true when the page loaded.
    std::function<void(bool ok)> OnDocumentComplete;

    // The engine's view; nullptr before the first navigation.
    QWidget *view() const;
    // The address asked for last, and what the engine shows now.
    QUrl locationUrl() const { return url_; }
    QUrl url() const;
    QString title() const;
    int loadsFinished() const { return loadsFinished_; }
    bool lastLoadOk() const { return lastLoadOk_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createView();

    std::unique_ptr<EngineView> engine_;
    QUrl url_;
    int loadsFinished_ = 0;
    bool lastLoadOk_ = false;
};

} // namespace toolkit
