// The module toolkit_webengine: an EngineView on QWebEngineView.
#include "engineview.h"

#include <QPointer>
#include <QWebEngineView>

namespace {

class QtEngineView : public toolkit::EngineView {
public:
    explicit QtEngineView(QWidget *parent) : view_(new QWebEngineView(parent))
    {
        QObject::connect(view_.data(), &QWebEngineView::loadFinished, view_.data(), [this](bool ok) {
            if (onLoadFinished)
                onLoadFinished(ok);
        });
    }
    ~QtEngineView() override { delete view_.data(); }

    QWidget *widget() override { return view_; }
    void load(const QUrl &url) override { view_->load(url); }
    QUrl url() const override { return view_ ? view_->url() : QUrl(); }
    QString title() const override { return view_ ? view_->title() : QString(); }

private:
    QPointer<QWebEngineView> view_;
};

} // namespace

extern "C" Q_DECL_EXPORT toolkit::EngineView *toolkit_create_engine_view(QWidget *parent)
{
    return new QtEngineView(parent);
}
