/*
 * Draws caption_ alone into its rect, with flags built from the alignment plus word wrap or single
 * line. The colour is hoverColor while hovered_ and valid, else textColor, and grey when disabled.
 * The caption, wrap, autoSize and font changes all resize to sizeHint when autoSize is on. Enter
 * and leave toggle hovered_ and repaint only when a hover colour exists.
 */
#include "glstatictext.h"

#include <QEvent>
#include <QPainter>

namespace toolkit {

TglStaticText::TglStaticText(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void TglStaticText::setCaption(const QString &caption)
{
    caption_ = caption;
    adjustSizeToText();
    update();
}

void TglStaticText::setTextColor(const QColor &color)
{
    textColor_ = color;
    update();
}

void TglStaticText::setHoverColor(const QColor &color)
{
    hoverColor_ = color;
    update();
}

void TglStaticText::setWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    adjustSizeToText();
    update();
}

void TglStaticText::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    adjustSizeToText();
}

void TglStaticText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QColor TglStaticText::currentColor() const
{
    return hovered_ && hoverColor_.isValid() ? hoverColor_ : textColor_;
}

int TglStaticText::textFlags() const
{
    return int(alignment_) | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QSize TglStaticText::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    if (wordWrap_) {
        // The current width is kept, at least 1 so an unsized control still measures. The height
        // is that of the text broken into it, inside a 100000 px tall box so that nothing is
        // clipped.
        const int w = std::max(width(), 1);
        return QSize(w, fm.boundingRect(QRect(0, 0, w, 100000), textFlags(), caption_).height());
    }
    // The advance, not the ink: the control reserves room for the whole line.
    return QSize(fm.horizontalAdvance(caption_) + 1, fm.height());
}

void TglStaticText::adjustSizeToText()
{
    if (autoSize_)
        resize(sizeHint());
}

void TglStaticText::changeEvent(QEvent *event)
{
    // A font change alters the measured text, so autoSize follows it here as well.
    if (event->type() == QEvent::FontChange)
        adjustSizeToText();
    QWidget::changeEvent(event);
}

void TglStaticText::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    // Without a hover colour the look does not change, so no repaint is needed.
    if (hoverColor_.isValid())
        update();
    QWidget::enterEvent(event);
}

void TglStaticText::leaveEvent(QEvent *event)
{
    hovered_ = false;
    if (hoverColor_.isValid())
        update();
    QWidget::leaveEvent(event);
}

void TglStaticText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(isEnabled() ? currentColor() : QColor(128, 128, 128));
    p.drawText(rect(), textFlags(), caption_);
}

} // namespace toolkit
