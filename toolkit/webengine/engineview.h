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
// mayLoad refuses is blocked. Local content may not reach remote addresses,
// and it keeps no storage.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace toolkit {

class EngineView {
public:
    virtual ~EngineView() = default;
    // The engine's widget, a child of the parent given at creation.
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;

    // Set by the toolkit: runs when a load has finished, with true when the
    // page loaded, and the address that was loaded.
    std::function<void(bool ok, const QUrl &url)> onLoadFinished;
    // Set by the toolkit: whether the page may load this address. Unset, nothing loads.
    std::function<bool(const QUrl &url)> mayLoad;
};

} // namespace toolkit

// The module's entry point; the toolkit resolves it by this name.
#define TOOLKIT_ENGINE_ENTRY "toolkit_create_engine_view"
using ToolkitCreateEngineView = toolkit::EngineView *(*)(QWidget *parent);
