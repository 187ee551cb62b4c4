#include "richedit.h"

#include "rtfreader.h"

#include <QScrollBar>
#include <QTextCursor>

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
    loadRtfFile(document(), path);
    showFromTheStart();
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

void TRichEdit::showFromTheStart()
{
    // The order matters: moving the cursor scrolls to it, and the scroll bars
    // then go to the top whatever that did.
    setTextCursor(QTextCursor(document()));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

} // namespace toolkit
