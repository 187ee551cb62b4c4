/*
 * Draws a push button through the platform style with the glyph as its icon, sizes it from caption
 * plus glyph, and closes its window after a click when its kind is bkClose.
 */
#include "bitbtn.h"

#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>

namespace toolkit {

TBitBtn::TBitBtn(QWidget *parent) : TClickable(parent) {}

void TBitBtn::setGlyph(const QPixmap &glyph)
{
    glyph_ = glyph;
    // The size hint depends on the glyph, so layouts must ask for it again.
    updateGeometry();
    update();
}

void TBitBtn::runClick()
{
    // A guarded pointer is taken before OnClick runs, since the handler may destroy the window; a
    // null pointer then skips the close.
    QPointer<QWidget> form = window();
    TClickable::runClick();
    if (kind_ == bkClose && form)
        form->close();
}

QSize TBitBtn::sizeHint() const
{
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = text();
    opt.icon = QIcon(glyph_);
    opt.iconSize = glyph_.size();
    QSize content = fontMetrics().size(Qt::TextSingleLine, text());
    // A 16x16 glyph beside a 60x14 caption gives 80x16 content, which the style then pads.
    if (!glyph_.isNull())
        content = QSize(content.width() + glyph_.width() + 4, std::max(content.height(), glyph_.height()));
    return style()->sizeFromContents(QStyle::CT_PushButton, &opt, content, this);
}

void TBitBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = text();
    if (!glyph_.isNull()) {
        opt.icon = QIcon(glyph_);
        opt.iconSize = glyph_.size();
    }
    if (isDown())
        opt.state |= QStyle::State_Sunken;
    else
        opt.state |= QStyle::State_Raised;
    if (underMouse())
        opt.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
}

} // namespace toolkit
