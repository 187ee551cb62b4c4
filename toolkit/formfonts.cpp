#include "formfonts.h"

#include <QVariant>
#include <QWidget>

namespace toolkit {
namespace {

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

void applyFontPixelSizes(QWidget *root)
{
    applyOne(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        applyOne(w);
}

} // namespace toolkit
