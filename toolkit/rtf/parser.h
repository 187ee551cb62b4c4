// The RTF parser: keeps the group stack (destination, character and paragraph
// state), the font and colour tables and the text of the current run, and turns
// the control words into calls on the document writer (writer.h). Data that is
// not RTF is read as plain text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QTextDocument;

namespace toolkit::rtf {

// Whether data begins, after blanks, with "{\rtf".
bool isRtf(const QByteArray &data);

// Writes the RTF document in data at the start of the empty doc.
void parseRtf(QTextDocument *doc, QByteArrayView data);

// Writes data as text, one block a line: UTF-8 when it reads as such, code
// page 1251 (the lab machines' own) otherwise.
void readPlainText(QTextDocument *doc, const QByteArray &data);

} // namespace toolkit::rtf
