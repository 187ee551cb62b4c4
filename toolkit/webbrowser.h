// TWebBrowser: the browser control of the theory page, on Qt WebEngine.
//
// The engine costs hundreds of milliseconds and a helper process
// (QtWebEngineProcess), and its libraries alone slow every start, so the
// control loads the engine module (webengine/engineview.h) and makes its view
// only when it is asked to: by preload(), which a program calls in idle time
// once its window is on the screen, or else at the first navigation. Until
// then it is a blank white area. navigate() starts loading and returns at
// once; the page loads on its own and a page that cannot be found is shown by
// the engine itself. An address that cannot be navigated to at all (empty,
// not a valid address, or anything but a local file), or an engine that
// cannot be loaded, raises EControlError.
//
// A page sees only its own files: the page itself and the folder of its
// pictures beside it (for "1.htm", "1_files/" and what lies below), each a
// regular file there. The engine reads no file itself: the page is shown
// from a scheme of its own, whose every address is opened below the page's
// folder one name at a time, no symbolic link followed, and the engine reads
// what was opened (PageFolder). Every other file, any folder (no listings),
// and every other scheme (file, http, data, javascript, blob ...) is blocked,
// in every frame, for links, scripts and pictures alike.
//
// Nothing of a page reaches the network, by any interface: the engine's
// connections all go to a proxy that refuses them, peer connections send no
// UDP, QUIC is off, no worker loads, and the interfaces of peer connections,
// transports, sockets and shared workers are taken from the page's
// documents. Its alert, confirm and prompt boxes answer
// at once without being shown; its renderer process may take at most 1 GiB of
// memory, its script heap 512 MiB; and closePage() ends the page with its
// renderer process.
//
// prepareBrowserEngine() must run before the QApplication is created: the
// engine needs contexts shared between windows, its flags that keep it off
// the network, and, when the program runs as root, its sandbox switched off
// (Chromium refuses to start sandboxed as root).
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace toolkit {

class EngineView;
class PageFolder;

void prepareBrowserEngine();

// The path of the engine module, looked for relative to the executable: in an
// installed tree <prefix>/bin/<program> -> <prefix>/lib/lab/toolkit_webengine.so,
// in the build tree build/<folder>/<program> -> build/toolkit/toolkit_webengine.so.
// Raises EControlError naming the module when it is in neither place, so that a
// program can say so before it starts anything that the engine must finish.
QString findBrowserEngineModule();

class TWebBrowser : public QWidget {
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // A local file path (made absolute against the current folder) or a
    // "file:" URL.
    void navigate(const QString &address);
    static QUrl addressToUrl(const QString &address);

    // Starts the engine and its helper process on a blank page, with the view
    // hidden, so that the first navigation finds it running. Does nothing once
    // the engine runs; an engine that cannot be loaded is left for navigate() to report.
    void preload();
    bool engineReady() const { return engineReady_; }
    // Runs once the preloaded engine has its blank page (no user-event boundary).
    std::function<void()> OnEngineReady;

    // Ends the page: the engine's view, its page and its renderer process go,
    // so that nothing of the page runs or stays in memory, and the control is
    // blank again. A later navigate() starts the engine anew.
    void closePage();

    // Whether a page at pageUrl may load url, by its name (the rule above,
    // links resolved); what it allows is then opened without following any link.
    static bool pageMayLoad(const QUrl &pageUrl, const QUrl &url);

    // Runs through the user-event boundary when a navigation has finished,
    // with true when the page loaded.
    std::function<void(bool ok)> OnDocumentComplete;

    // The engine's view; nullptr before the first navigation.
    QWidget *view() const;
    // The address asked for last, and what the engine shows now.
    QUrl locationUrl() const { return url_; }
    QUrl url() const;
    QString title() const;
    // The process of the page's renderer; 0 while none runs.
    qint64 rendererPid() const;
    int loadsFinished() const { return loadsFinished_; }
    bool lastLoadOk() const { return lastLoadOk_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createView();
    // A page-scheme address as the file address of the page's folder; any other as it is.
    QUrl fileUrlOf(const QUrl &url) const;

    std::unique_ptr<PageFolder> folder_; // before the engine, which reads through it
    std::unique_ptr<EngineView> engine_;
    QUrl url_;
    QUrl pageUrl_; // url_ as the page scheme serves it
    bool engineReady_ = false;
    bool preloading_ = false;
    int loadsFinished_ = 0;
    bool lastLoadOk_ = false;
};

} // namespace toolkit
