#include "richedit.h"

#include "rtfreader.h"

#include <QScrollBar>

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
    verticalScrollBar()->setValue(0);
}

} // namespace toolkit
