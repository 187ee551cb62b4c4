// The reader's parts live in rtf/, in the order the data flows: the tokenizer
// cuts the bytes into tokens, the parser turns them into calls on the document
// writer, which builds the document; code pages decode the text on the way.
#include "toolkit/rtfreader.h"

#include "toolkit/errors.h"
#include "toolkit/rtf/parser.h"

#include <QByteArray>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

namespace toolkit {

void readRtf(QTextDocument *doc, const QByteArray &data)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    {
        QTextCursor batch(doc); // one edit block: the layout runs once, at its end
        batch.beginEditBlock();
        if (rtf::isRtf(data))
            rtf::parseRtf(doc, data);
        else
            rtf::readPlainText(doc, data);
        batch.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

void loadRtfFile(QTextDocument *doc, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError::cannotOpen(path);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError::cannotOpen(path);
    readRtf(doc, data);
}

} // namespace toolkit
