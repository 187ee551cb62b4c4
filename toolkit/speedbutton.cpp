/*
 * Builds the speed button on TGroupButton, with the checked state standing for "stays down". A
 * non-zero group makes the button checkable. A click toggles the state in nextCheckState before
 * clicked() runs OnClick through guarded, while setDown changes it with no handler. The bevelled
 * face, the glyph and the caption are painted by hand.
 */
#include "speedbutton.h"

#include "guarded.h"

#include <QPainter>

namespace toolkit {

TSpeedButton::TSpeedButton(QWidget *parent) : TGroupButton(parent)
{
    // Like the system's speed buttons it takes no focus: a click never moves the focus away.
    setFocusPolicy(Qt::NoFocus);
    // The button is not checkable until setGroupIndex gives it a non-zero group.
    setCheckable(false);
    connect(this, &QAbstractButton::clicked, this, [this] { guarded(OnClick); });
}

void TSpeedButton::setGroupIndex(int index)
{
    TGroupButton::setGroupIndex(index);
    setCheckable(index != 0); // unchecks quietly
}

void TSpeedButton::setDown(bool down)
{
    // Nothing happens when the state is already as asked, and a down button without allowAllUp
    // refuses to go up from code too.
    if (down == isChecked() || (isChecked() && !allowAllUp_))
        return;
    QAbstractButton::setChecked(down); // no handler: OnClick follows clicked() only
}

void TSpeedButton::nextCheckState()
{
    // Qt calls this on a click of a checkable button before emitting clicked(), so OnClick sees
    // the toggled state. Without allowAllUp, a click on the down button leaves it down.
    if (!isChecked() || allowAllUp_)
        QAbstractButton::setChecked(!isChecked());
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

QSize TSpeedButton::sizeHint() const
{
    return QSize(65, 25);
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor dark = pal.color(QPalette::Shadow);
    const bool stays = isChecked();
    const bool sunken = stays || isDown();
    const QRect r = rect().adjusted(0, 0, -1, -1);

    p.fillRect(rect(), pal.color(QPalette::Button));
    if (stays && !isDown()) {
        // A button that stays down shows a lighter, dithered face.
        p.fillRect(rect().adjusted(2, 2, -2, -2), QBrush(light, Qt::Dense4Pattern));
    }
    // Light top-left and dark bottom-right edges raise the face; swapping them sinks it, and the
    // inner shadow line follows the dark side.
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
    const QPixmap &g = stays && !glyphDown_.isNull() ? glyphDown_ : glyph_;
    const int gap = g.isNull() || text().isEmpty() ? 0 : 4;
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int glyphWidth = g.isNull() ? 0 : qRound(g.width() / g.devicePixelRatio());
    const int glyphHeight = g.isNull() ? 0 : qRound(g.height() / g.devicePixelRatio());
    const int shift = sunken ? 1 : 0;
    // For a 65-pixel button with a 16-pixel glyph, gap 4 and a 30-pixel caption, x starts at (65 -
    // 50) / 2 = 7, plus 1 while sunken.
    int x = (width() - (glyphWidth + gap + textWidth)) / 2 + shift;
    if (!g.isNull()) {
        p.drawPixmap(x, (height() - glyphHeight) / 2 + shift, g);
        x += glyphWidth + gap;
    }
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(x, shift, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace toolkit
