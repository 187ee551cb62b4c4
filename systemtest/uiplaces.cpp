/*
 * Parses a Qt Designer form with a streaming XML reader, keeping a stack of the open widgets so
 * that each geometry becomes a rectangle relative to the top widget by adding the parent's origin.
 * Integer and text properties set directly on a widget are stored under "widget/property" keys,
 * which intProperty and stringProperty look up. A load that opens its file clears the results of
 * the previous one.
 */
#include "uiplaces.h"

#include <QFile>
#include <QList>
#include <QXmlStreamReader>

namespace systemtest {

bool UiPlaces::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    places_.clear();
    ints_.clear();
    strings_.clear();

    // One frame per open <widget>: its name and the origin of its children.
    struct Frame {
        QString name;
        QPoint origin;
        bool hasGeometry = false;
    };
    QList<Frame> widgets;
    QString property; // the <property> being read, directly inside a widget
    int propertyDepth = 0, depth = 0;
    QRect rect;
    QString rectField;

    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const auto tag = xml.name();
            if (tag == QLatin1String("widget")) {
                // A new widget starts at its parent's origin, so a widget with no geometry of its
                // own, such as a page, shifts its children by nothing.
                const QPoint parentOrigin = widgets.isEmpty() ? QPoint() : widgets.last().origin;
                widgets.append({xml.attributes().value(QLatin1String("name")).toString(), parentOrigin, false});
            } else if (tag == QLatin1String("property") && !widgets.isEmpty() && property.isEmpty()) {
                property = xml.attributes().value(QLatin1String("name")).toString();
                propertyDepth = depth;
                rect = QRect();
            } else if (!property.isEmpty() && (tag == QLatin1String("x") || tag == QLatin1String("y")
                                               || tag == QLatin1String("width") || tag == QLatin1String("height"))) {
                // Names the rectangle field that the next character text fills.
                rectField = tag.toString();
            } else if (!property.isEmpty() && tag == QLatin1String("number") && depth == propertyDepth + 1) {
                ints_.insert(widgets.last().name + QLatin1Char('/') + property, xml.readElementText().toInt());
                // readElementText consumes the matching end element, so the end branch never sees
                // it and the depth is lowered here instead.
                --depth;
            } else if (!property.isEmpty() && tag == QLatin1String("string") && depth == propertyDepth + 1) {
                strings_.insert(widgets.last().name + QLatin1Char('/') + property, xml.readElementText());
                --depth;
            }
        } else if (xml.isCharacters() && !rectField.isEmpty()) {
            const int v = xml.text().toInt();
            if (rectField == QLatin1String("x"))
                rect.moveLeft(v);
            else if (rectField == QLatin1String("y"))
                rect.moveTop(v);
            else if (rectField == QLatin1String("width"))
                rect.setWidth(v);
            else
                rect.setHeight(v);
        } else if (xml.isEndElement()) {
            const auto tag = xml.name();
            if (!rectField.isEmpty() && tag == rectField) {
                rectField.clear();
            } else if (tag == QLatin1String("property") && depth == propertyDepth) {
                if (property == QLatin1String("geometry") && !widgets.isEmpty()) {
                    Frame &w = widgets.last();
                    // The top widget's own place on the screen is the window's.
                    const bool top = widgets.size() == 1;
                    const QPoint parentOrigin = widgets.size() > 1 ? widgets[widgets.size() - 2].origin : QPoint();
                    // Example: a parent at (10,20) and a geometry with x=5, y=7 give an origin of
                    // (15,27); the top widget always sits at (0,0), whatever its own x and y.
                    w.origin = top ? QPoint() : parentOrigin + rect.topLeft();
                    w.hasGeometry = true;
                    places_.insert(w.name, QRect(w.origin, rect.size()));
                }
                property.clear();
            } else if (tag == QLatin1String("widget") && !widgets.isEmpty()) {
                const Frame w = widgets.takeLast();
                // A widget without a geometry is still recorded, at its inherited origin with an
                // empty size, unless its name is already known.
                if (!w.hasGeometry && !places_.contains(w.name))
                    places_.insert(w.name, QRect(w.origin, QSize()));
            }
            --depth;
        }
    }
    // On a parse error, whatever was read before the error stays in the hashes.
    if (xml.hasError()) {
        *error = path + QStringLiteral(": ") + xml.errorString();
        return false;
    }
    return true;
}

int UiPlaces::intProperty(const QString &widget, const QString &property, int fallback) const
{
    // Yields `fallback` when the form set no such number on that widget.
    return ints_.value(widget + QLatin1Char('/') + property, fallback);
}

QString UiPlaces::stringProperty(const QString &widget, const QString &property) const
{
    return strings_.value(widget + QLatin1Char('/') + property);
}

} // namespace systemtest

