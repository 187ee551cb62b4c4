/*
 * Keeps the forms' font family in one function-local static string and turns each widget's integer
 * "fontPixelSize" property into its font's pixel size. applyFontPixelSizes records root's family
 * first, then sets root and every descendant it finds.
 */
#include "formfonts.h"

#include <QFontInfo>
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
    // A missing property, one that is not an integer, or a value of 0 or less leaves the font as
    // it is.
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

QFont fittedFont(const QFont &font, const std::function<bool(const QFont &)> &fits)
{
    QFont f = font;
    for (;;) {
        // Each pass reads the resolved pixel size and tries one pixel less. A 9 px font that never
        // fits goes 8, 7, 6, and 6 is returned without asking fits.
        const int px = QFontInfo(f).pixelSize();
        if (px <= kSmallestCaptionPixels || fits(f))
            return f;
        f.setPixelSize(px - 1);
    }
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
