#include "colorbutton.h"

#include "formfonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace toolkit {
namespace {

// The focus ring is drawn 3 pixels inside the rim with a 1-pixel pen; the
// caption's ink stays 2 pixels clear of it, so that it touches neither the
// rim nor the ring.
constexpr qreal kFocusRingInset = 3;
constexpr qreal kCaptionMargin = kFocusRingInset + 0.5 + 2;

bool insideEllipse(const QRectF &ellipse, const QPointF &point)
{
    const qreal a = ellipse.width() / 2, b = ellipse.height() / 2;
    if (a <= 0 || b <= 0)
        return false;
    const qreal x = (point.x() - ellipse.center().x()) / a, y = (point.y() - ellipse.center().y()) / b;
    return x * x + y * y <= 1;
}

} // namespace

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

QRectF TdxfColorButton::captionInk(const QFont &font, const QRectF &oval) const
{
    // Where drawText with AlignCenter puts the caption's ink: the line box centred in oval.
    const QFontMetricsF fm(font);
    const QRectF ink = fm.tightBoundingRect(text());
    const qreal x = oval.center().x() - fm.horizontalAdvance(text()) / 2;
    const qreal baseline = oval.center().y() - (fm.ascent() + fm.descent()) / 2 + fm.ascent();
    return ink.translated(x, baseline);
}

QFont TdxfColorButton::captionFont(const QRectF &oval) const
{
    // The ink's corners, with the margin, must lie inside the ellipse.
    const QRectF inner = oval.adjusted(kCaptionMargin, kCaptionMargin, -kCaptionMargin, -kCaptionMargin);
    return fittedFont(font(), [&](const QFont &f) {
        const QRectF ink = captionInk(f, oval);
        return text().isEmpty()
            || (insideEllipse(inner, ink.topLeft()) && insideEllipse(inner, ink.topRight())
                && insideEllipse(inner, ink.bottomLeft()) && insideEllipse(inner, ink.bottomRight()));
    });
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
        p.drawEllipse(oval.adjusted(kFocusRingInset, kFocusRingInset, -kFocusRingInset, -kFocusRingInset));
    }

    p.setFont(captionFont(ovalRect()));
    p.setPen(isEnabled() ? textColor_ : QColor(128, 128, 128));
    p.drawText(oval, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace toolkit
