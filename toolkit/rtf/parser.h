// The RTF parser: keeps the group stack (destination, character and paragraph
// state), the font and colour tables and the text of the current run, and turns
// the control words into calls on the document writer (writer.h). Data that is
// not RTF is read as plain text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <vector>

class QTextDocument;

namespace toolkit::rtf {

// Whether data begins, after blanks, with "{\rtf".
bool isRtf(const QByteArray &data);

// The pictures that a build of a document decoded, in their order: a second
// build of the same data takes them from here and decodes none.
using DecodedPictures = std::vector<QImage>;

// Writes the RTF document in data at the start of the empty doc. Raises
// BoundExceeded (bounds.h) when its text passes a bound; doc then holds a part.
void parseRtf(QTextDocument *doc, QByteArrayView data, DecodedPictures &pictures);

// Writes data as text, one block a line: UTF-8 when it reads as such, code
// page 1251 (the lab machines' own) otherwise. Raises BoundExceeded for a line
// longer than a paragraph may be.
void readPlainText(QTextDocument *doc, const QByteArray &data);

} // namespace toolkit::rtf
