// The places of the controls as the programs' Qt Designer forms give them, so
// that the test clicks where the user sees a control and follows the forms
// when they change. A place is relative to the form's top widget: the sum of
// the geometries of the control and of the widgets that hold it (a widget
// without a geometry of its own, such as a page, adds nothing).
#pragma once

#include <QHash>
#include <QRect>
#include <QString>

namespace systemtest {

class UiPlaces {
public:
    // Reads a .ui file; false when it cannot be read or parsed.
    bool load(const QString &path, QString *error);

    bool has(const QString &name) const { return places_.contains(name); }
    // The control's rectangle relative to the form's top widget (empty when unknown).
    QRect rect(const QString &name) const { return places_.value(name); }
    // An integer property of a widget, as the form sets it (`fallback` when unset).
    int intProperty(const QString &widget, const QString &property, int fallback) const;
    // A text property of a widget, as the form sets it (empty when unset).
    QString stringProperty(const QString &widget, const QString &property) const;

private:
    QHash<QString, QRect> places_;
    QHash<QString, int> ints_;        // "widget/property"
    QHash<QString, QString> strings_; // "widget/property"
};

} // namespace systemtest
