#include "speedbutton.h"

#include "guarded.h"

#include <QMouseEvent>
#include <QPainter>

namespace toolkit {

TSpeedButton::TSpeedButton(QWidget *parent) : QWidget(parent)
{
    // Like the system's speed buttons it takes no focus: a click never moves the focus away.
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::setCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void TSpeedButton::setGroupIndex(int index)
{
    groupIndex_ = index;
    if (groupIndex_ == 0 && down_) {
        down_ = false;
        update();
    }
}

void TSpeedButton::setAllowAllUp(bool allow)
{
    allowAllUp_ = allow;
}

void TSpeedButton::setDown(bool down)
{
    if (groupIndex_ == 0)
        down = false;
    if (down == down_)
        return;
    if (down_ && !allowAllUp_)
        return;
    down_ = down;
    if (down_)
        releaseGroupSiblings();
    update();
}

void TSpeedButton::releaseGroupSiblings()
{
    if (groupIndex_ == 0 || !parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<TSpeedButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (TSpeedButton *other : siblings) {
        if (other != this && other->groupIndex_ == groupIndex_ && other->down_) {
            other->down_ = false;
            other->update();
        }
    }
}

void TSpeedButton::setGlyph(const QPixmap &glyph)
{
    glyph_ = glyph;
    update();
}

void TSpeedButton::setGlyphDown(const QPixmap &glyph)
{
    glyphDown_ = glyph;
    update();
}

void TSpeedButton::click()
{
    if (!isEnabled())
        return;
    if (groupIndex_ != 0) {
        if (!down_) {
            down_ = true;
            releaseGroupSiblings();
        } else if (allowAllUp_) {
            down_ = false;
        }
        update();
    }
    guarded(OnClick);
}

QSize TSpeedButton::sizeHint() const
{
    return QSize(65, 25);
}

void TSpeedButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    event->accept();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        update();
        if (rect().contains(event->position().toPoint()))
            click();
    }
    event->accept();
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor dark = pal.color(QPalette::Shadow);
    const bool sunken = down_ || pressed_;
    const QRect r = rect().adjusted(0, 0, -1, -1);

    p.fillRect(rect(), pal.color(QPalette::Button));
    if (down_ && !pressed_) {
        // A button that stays down shows a lighter, dithered face.
        p.fillRect(rect().adjusted(2, 2, -2, -2), QBrush(light, Qt::Dense4Pattern));
    }
    p.setPen(sunken ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(sunken ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(shadow);
    if (sunken) {
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    } else {
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }

    // Glyph and caption side by side, centred together; pushed one pixel while sunken.
    const QPixmap &g = down_ && !glyphDown_.isNull() ? glyphDown_ : glyph_;
    const int gap = g.isNull() || caption_.isEmpty() ? 0 : 4;
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(caption_);
    const int glyphWidth = g.isNull() ? 0 : qRound(g.width() / g.devicePixelRatio());
    const int glyphHeight = g.isNull() ? 0 : qRound(g.height() / g.devicePixelRatio());
    const int shift = sunken ? 1 : 0;
    int x = (width() - (glyphWidth + gap + textWidth)) / 2 + shift;
    if (!g.isNull()) {
        p.drawPixmap(x, (height() - glyphHeight) / 2 + shift, g);
        x += glyphWidth + gap;
    }
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(x, shift, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

} // namespace toolkit
