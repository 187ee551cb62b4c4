/*
 * Paints a flat button with nothing behind its caption until it is hovered or pressed. It then
 * shows a faint rounded fill with a one-pixel bevel. The caption is in textColor, grey when
 * disabled, or in hoverColor under the mouse.
 */
#include "glspeedbutton.h"

#include <QPainter>

namespace toolkit {

TglSpeedButton::TglSpeedButton(QWidget *parent) : TClickable(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TglSpeedButton::setTextColor(const QColor &color)
{
    textColor_ = color;
    update();
}

void TglSpeedButton::setHoverColor(const QColor &color)
{
    hoverColor_ = color;
    update();
}

QSize TglSpeedButton::sizeHint() const
{
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    // The caption's single-line size plus 16 px across and 8 px down.
    return textSize + QSize(16, 8);
}

void TglSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    const bool hot = underMouse() && isEnabled();
    QColor ink = isEnabled() ? textColor_ : QColor(128, 128, 128);
    if (hot && hoverColor_.isValid())
        ink = hoverColor_;

    if (hot || down) {
        // The half-pixel inset puts the one-pixel lines on pixel centres, so antialiasing keeps
        // them sharp.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Pressed, the fill is fainter (alpha 20) than hovered (alpha 35).
        p.setBrush(QColor(255, 255, 255, down ? 20 : 35));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(frame, 4, 4);
        // A raised frame: light top left, dark bottom right; pressed, the other way.
        const QColor light(255, 255, 255, 170), dark(0, 0, 0, 150);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(down ? dark : light, 1));
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        p.setPen(QPen(down ? light : dark, 1));
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
    }

    p.setFont(font());
    p.setPen(ink);
    // Pressed, the caption shifts one pixel right and down, with the sunken bevel.
    p.drawText(rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace toolkit
