#include "dxfcheckbox.h"

#include "guarded.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace toolkit {

TdxfCheckBox::TdxfCheckBox(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TdxfCheckBox::setCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void TdxfCheckBox::setInitialChecked(bool checked)
{
    checked_ = checked;
    update();
}

void TdxfCheckBox::setChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    if (checked_)
        untickGroupSiblings();
    update();
    // The handler reads the new state: it runs after the flip, inside this call.
    if (OnClick)
        OnClick();
}

void TdxfCheckBox::untickGroupSiblings()
{
    if (groupIndex_ == 0 || !parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<TdxfCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (TdxfCheckBox *other : siblings) {
        if (other != this && other->groupIndex_ == groupIndex_ && other->checked_) {
            other->checked_ = false;
            other->update();
        }
    }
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

void TdxfCheckBox::click()
{
    if (!isEnabled())
        return;
    guarded([this] { setChecked(!checked_); });
}

void TdxfCheckBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TdxfCheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    event->accept();
}

void TdxfCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QSize TdxfCheckBox::sizeHint() const
{
    return QSize(95, 30);
}

void TdxfCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap &glyph = checked_ ? glyphChecked_ : glyphUnchecked_;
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
        if (checked_) {
            QPen tick(palette().color(foregroundRole()), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            const QPointF a(box.left() + side * 0.22, box.top() + side * 0.52);
            const QPointF b(box.left() + side * 0.42, box.top() + side * 0.75);
            const QPointF c(box.left() + side * 0.80, box.top() + side * 0.25);
            p.drawPolyline(QList<QPointF>{a, b, c});
        }
        textLeft = side + 6;
    }
    p.setPen(palette().color(foregroundRole()));
    p.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(textLeft - 2, 1, -1, -1));
    }
}

} // namespace toolkit
