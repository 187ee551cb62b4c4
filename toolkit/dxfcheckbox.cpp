#include "dxfcheckbox.h"

#include "formfonts.h"
#include "guarded.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace toolkit {

TdxfCheckBox::TdxfCheckBox(QWidget *parent) : TGroupButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The box, its tick and its caption are in the text colour of the page, not of a button.
    setForegroundRole(QPalette::WindowText);
    setBackgroundRole(QPalette::Window);
    connect(this, &QAbstractButton::toggled, this, [this] { guarded(OnClick); });
}

void TdxfCheckBox::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    raiseNestedFailure();
}

void TdxfCheckBox::setGlyphChecked(const QPixmap &glyph)
{
    glyphChecked_ = glyph;
    update();
}

void TdxfCheckBox::setGlyphUnchecked(const QPixmap &glyph)
{
    glyphUnchecked_ = glyph;
    update();
}

QSize TdxfCheckBox::sizeHint() const
{
    return QSize(95, 30);
}

void TdxfCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap &glyph = isChecked() ? glyphChecked_ : glyphUnchecked_;
    int textLeft;
    if (!glyph.isNull()) {
        const int y = (height() - glyph.height()) / 2;
        p.drawPixmap(2, y, glyph);
        textLeft = glyph.width() + 6;
    } else {
        // A flat square box with a tick, in the text colour.
        const int side = std::min(13, height() - 2);
        const QRectF box(1.5, (height() - side) / 2.0 + 0.5, side, side);
        p.setPen(QPen(palette().color(foregroundRole()), 1.2));
        p.setBrush(palette().color(QPalette::Base));
        p.drawRect(box);
        if (isChecked()) {
            QPen tick(palette().color(foregroundRole()), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            const QPointF a(box.left() + side * 0.22, box.top() + side * 0.52);
            const QPointF b(box.left() + side * 0.42, box.top() + side * 0.75);
            const QPointF c(box.left() + side * 0.80, box.top() + side * 0.25);
            p.drawPolyline(QList<QPointF>{a, b, c});
        }
        textLeft = side + 6;
    }
    // The caption ends clear of the focus rectangle (1 pixel in from the
    // right edge) and of the edge itself; one our fonts make longer is drawn smaller.
    const int room = width() - textLeft - 3;
    p.setFont(fittedFont(font(), [&](const QFont &f) {
        return std::ceil(QFontMetricsF(f).horizontalAdvance(text())) <= room;
    }));
    p.setPen(palette().color(foregroundRole()));
    p.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        p.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(textLeft - 2, 1, -1, -1));
    }
}

} // namespace toolkit
