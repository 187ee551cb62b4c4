// The browser engine behind TWebBrowser, as the toolkit sees it.
//
// Qt WebEngine pulls in some fifty libraries (Chromium among them) whose
// loading alone costs a program's start more than its whole window does, so
// the toolkit does not link it. The engine lives in a module of its own
// (toolkit_webengine, built from this folder) that TWebBrowser loads when it
// first needs the engine; the module exports one function that makes an
// EngineView.
//
// Each EngineView has a private, off-the-record profile of its own: nothing
// is stored on disk, and every request that the page makes, every navigation
// in any of its frames and every subresource, is put to mayLoad first; what
// mayLoad refuses is blocked, and workers are refused whatever their address.
// The engine reads no file itself: a page is loaded from the page scheme
// (kPageScheme), whose every address openPageFile opens, and the engine is
// handed that open file. A page's documents lose the interfaces that would
// reach the network past mayLoad (peer connections, transports, sockets,
// event streams, shared workers); that the engine's own connections go
// nowhere is prepareBrowserEngine's part. The page's script dialogs and file
// choosers answer at once, without a box; its renderer process has a bound on
// its memory; and deleting the EngineView ends the page with its process.
#pragma once

#include "toolkit/pagefolder.h"

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace toolkit {

// The scheme of the pages' own files, "<scheme>://<host>/<path below the page's folder>".
inline constexpr char kPageScheme[] = "localpage";
inline constexpr char kPageHost[] = "page";

class EngineView {
public:
    virtual ~EngineView() = default;
    // The engine's widget, a child of the parent given at creation.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    // The process of the page's renderer; 0 while none runs.
    virtual qint64 rendererPid() const = 0;

    // Set by the toolkit: runs when a load has finished, with true when the
    // page loaded, and the address that was loaded.
    std::function<void(bool ok, const QUrl &url)> onLoadFinished;
    // Set by the toolkit: whether the page may load this address. Unset, nothing loads.
    std::function<bool(const QUrl &url)> mayLoad;
    // Set by the toolkit: opens the file of an address of the page scheme;
    // the engine reads the descriptor and closes it.
    std::function<PageFolder::File(const QUrl &url)> openPageFile;
};

} // namespace toolkit

// The module's entry point; the toolkit resolves it by this name.
#define TOOLKIT_ENGINE_ENTRY "toolkit_create_engine_view"
using ToolkitCreateEngineView = toolkit::EngineView *(*)(QWidget *parent);
