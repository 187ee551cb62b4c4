// TNotebook: a page book whose pages are selected by their captions.
//
// The pages are the child widgets of the stack in the order of the form; each
// carries its caption in the property "caption" (a dynamic property set by the
// form, or a Q_PROPERTY of the page's class). Only one page is shown at a time.
// Selecting a page runs no event.
#pragma once

#include <QStackedWidget>
#include <QString>
#include <QStringList>

namespace toolkit {

class TNotebook : public QStackedWidget {
    Q_OBJECT
    Q_PROPERTY(QString activePage READ activePage WRITE setActivePage)

public:
    explicit TNotebook(QWidget *parent = nullptr);

    // The caption of the page shown ("" when the book has no page).
    QString activePage() const;
    // Shows the page with that caption; raises EControlError when there is none.
    void setActivePage(const QString &caption);

    QStringList pageCaptions() const;
    QWidget *pageByCaption(const QString &caption) const;
    static QString captionOf(const QWidget *page);
};

} // namespace toolkit
