#include "formfonts.h"

#include <QVariant>
#include <QWidget>

#include <utility>

namespace toolkit {
namespace {

QString &familyOfForms()
{
    static QString family;
    return family;
}

void applyOne(QWidget *w)
{
    bool ok = false;
    const int px = w->property("fontPixelSize").toInt(&ok);
    if (ok && px > 0) {
        QFont f = w->font();
        f.setPixelSize(px);
        w->setFont(f);
    }
}

} // namespace

QString formFontFamily()
{
    return familyOfForms();
}

QString setFormFontFamily(const QString &family)
{
    return std::exchange(familyOfForms(), family);
}

void applyFontPixelSizes(QWidget *root)
{
    setFormFontFamily(root->font().family());
    applyOne(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        applyOne(w);
}

} // namespace toolkit
