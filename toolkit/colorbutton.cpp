#include "colorbutton.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

TdxfColorButton::TdxfColorButton(QWidget *parent) : TClickable(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TdxfColorButton::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void TdxfColorButton::setTextColor(const QColor &color)
{
    textColor_ = color;
    update();
}

QSize TdxfColorButton::sizeHint() const
{
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    return QSize(textSize.width() + textSize.height() * 2, textSize.height() * 2 + 6);
}

QRectF TdxfColorButton::ovalRect() const
{
    return QRectF(rect()).adjusted(1.5, 1.5, -2.5, -2.5);
}

void TdxfColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    QRectF oval = ovalRect();

    // A soft shadow under the raised button; pressing sinks the oval onto it.
    if (!down) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawEllipse(oval.adjusted(0, 0, 1, 1).translated(1.5, 1.5));
    } else {
        oval.translate(1, 1);
    }

    QColor face = isEnabled() ? color_ : QColor(192, 192, 192);
    if (underMouse() && !down && isEnabled())
        face = face.lighter(108);
    if (down)
        face = face.darker(115);
    QRadialGradient shine(oval.center().x() - oval.width() * 0.15, oval.top() + oval.height() * 0.25,
                          std::max(oval.width(), oval.height()) * 0.8);
    shine.setColorAt(0.0, face.lighter(down ? 100 : 125));
    shine.setColorAt(1.0, face.darker(down ? 105 : 112));
    p.setBrush(shine);
    p.setPen(QPen(face.darker(170), 1.2));
    p.drawEllipse(oval);

    if (hasFocus()) {
        p.setPen(QPen(face.darker(250), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(oval.adjusted(3, 3, -3, -3));
    }

    p.setFont(font());
    p.setPen(isEnabled() ? textColor_ : QColor(128, 128, 128));
    p.drawText(oval, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace toolkit
