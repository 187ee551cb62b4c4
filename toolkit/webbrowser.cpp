#include "webbrowser.h"

#include "errors.h"
#include "guarded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QWebEngineView>

#include <unistd.h>

namespace toolkit {

void prepareBrowserEngine()
{
    // Chromium will not run its sandbox as root; switch it off only then.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TWebBrowser::TWebBrowser(QWidget *parent) : QWidget(parent) {}

TWebBrowser::~TWebBrowser() = default;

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

void TWebBrowser::Navigate(const QString &address)
{
    const QUrl url = addressToUrl(address);
    if (!url.isValid() || url.isEmpty())
        throw EControlError(QStringLiteral("Cannot navigate to \"%1\"").arg(address));
    if (!view_)
        createView();
    url_ = url;
    view_->load(url);
}

void TWebBrowser::createView()
{
    view_ = new QWebEngineView(this);
    view_->setGeometry(rect());
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        ++loadsFinished_;
        lastLoadOk_ = ok;
        if (OnDocumentComplete)
            guarded([this, ok] { OnDocumentComplete(ok); });
    });
    view_->show();
}

void TWebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
}

void TWebBrowser::paintEvent(QPaintEvent *)
{
    if (view_)
        return;
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

} // namespace toolkit
