/*
 * Draws the whole control itself and lets mouse events through to what lies beneath. Each setter
 * stores its value and schedules a repaint. paintEvent fills the background, draws an optional
 * sunken bevel and sets the caption inside it on one line.
 */
#include "statictext.h"

#include <QPainter>

namespace toolkit {

TStaticText::TStaticText(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TStaticText::setCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void TStaticText::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void TStaticText::setSunken(bool sunken)
{
    sunken_ = sunken;
    update();
}

void TStaticText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QSize TStaticText::sizeHint() const
{
    const QFontMetrics fm(font());
    // Adds two pixels of border on each side when sunken, plus two spare pixels of width. A
    // 40-pixel caption in a 13-pixel-high font gives 46 by 17.
    const int border = sunken_ ? 2 : 0;
    return QSize(fm.horizontalAdvance(caption_) + 2 * border + 2, fm.height() + 2 * border);
}

void TStaticText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    if (color_.isValid())
        p.fillRect(rect(), color_);
    QRect inner = rect();
    if (sunken_) {
        // The system's sunken edge: two pixels, shadowed at the top and left.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        // Dark outer and shadow inner lines go on the top and left; light outer and midlight inner
        // lines go on the bottom and right.
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
        p.setPen(pal.color(QPalette::Midlight));
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
        inner = rect().adjusted(2, 2, -2, -2);
    }
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(inner, static_cast<int>(alignment_) | Qt::TextSingleLine, caption_);
}

} // namespace toolkit
