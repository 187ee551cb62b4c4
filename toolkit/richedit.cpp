#include "richedit.h"

#include "rtfreader.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace toolkit {

TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(true);
}

void TRichEdit::loadFromFile(const QString &path)
{
    // The box's cursor has moved along with the text to its end. It goes to the
    // start before the layout begins, or QTextEdit would lay the whole document
    // out to find the old place.
    loadRtfFile(document(), path, [this] { showFromTheStart(); });
    startOnShow_ = !isVisible();
}

void TRichEdit::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    if (startOnShow_) {
        startOnShow_ = false;
        showFromTheStart();
    }
}

void TRichEdit::resizeEvent(QResizeEvent *event)
{
    // QTextEdit lays its document out again on pages of no height.
    const qreal pageHeight = document()->pageSize().height();
    QTextEdit::resizeEvent(event);
    const QSizeF page = document()->pageSize();
    if (page.height() != pageHeight)
        document()->setPageSize(QSizeF(page.width(), pageHeight));
}

void TRichEdit::showFromTheStart()
{
    // The order matters: moving the cursor scrolls to it, and the scroll bars
    // then go to the top whatever that did.
    setTextCursor(QTextCursor(document()));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

} // namespace toolkit
