/*
 * Fills the rectangle with the brush colour and frames it in the pen colour; each setter stores
 * its value and schedules a repaint.
 */
#include "shape.h"

#include <QPainter>

namespace toolkit {

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::setBrushColor(const QColor &color)
{
    brushColor_ = color;
    update();
}

void TShape::setPenColor(const QColor &color)
{
    penColor_ = color;
    update();
}

void TShape::setPenWidth(int width)
{
    penWidth_ = width;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), brushColor_);
    if (penWidth_ <= 0)
        return;
    // The outline lies inside the rectangle, as wide as the pen.
    const int w = penWidth_;
    // The frame is four bands, each w pixels wide. A 100 by 50 shape with pen 3 gets rows 0-2 and
    // 47-49, and columns 0-2 and 97-99.
    p.fillRect(0, 0, width(), w, penColor_);
    p.fillRect(0, height() - w, width(), w, penColor_);
    p.fillRect(0, 0, w, height(), penColor_);
    p.fillRect(width() - w, 0, w, height(), penColor_);
}

} // namespace toolkit
