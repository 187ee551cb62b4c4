/*
 * Finds and selects stack pages by the string in their "caption" property, scanning the pages in
 * stack order.
 */
#include "notebook.h"

#include "errors.h"

#include <QVariant>

namespace toolkit {

TNotebook::TNotebook(QWidget *parent) : QStackedWidget(parent) {}

// A null page, or one without the property, gives an empty string.
QString TNotebook::captionOf(const QWidget *page)
{
    return page ? page->property("caption").toString() : QString();
}

QString TNotebook::activePage() const
{
    return captionOf(currentWidget());
}

QWidget *TNotebook::pageByCaption(const QString &caption) const
{
    // With duplicate captions, the first page in stack order wins.
    for (int i = 0; i < count(); ++i) {
        if (captionOf(widget(i)) == caption)
            return widget(i);
    }
    return nullptr;
}

void TNotebook::setActivePage(const QString &caption)
{
    QWidget *page = pageByCaption(caption);
    if (!page)
        throw EControlError(QStringLiteral("Notebook %1 has no page \"%2\"").arg(objectName(), caption));
    setCurrentWidget(page);
}

QStringList TNotebook::pageCaptions() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << captionOf(widget(i));
    return out;
}

} // namespace toolkit
