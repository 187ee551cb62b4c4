// Reading rich-text (RTF) documents into a QTextDocument.
//
// The instructions box shows a document written by a word processor (Word,
// WordPad, LibreOffice). Qt reads HTML and Markdown but not RTF, so this module
// turns the common subset of RTF into the document's own structure: paragraphs
// with alignment, indents and spacing; character formats (face, size, bold,
// italic, underline, strike, colours); simple tables; PNG and JPEG pictures.
// Everything else a writer puts in the file (font and colour tables, styles,
// document info, metafile pictures, unknown "\*" groups) is read or passed over
// so that only the visible text remains. Eight-bit text is decoded through the
// document's code page (\ansicpg) or the font's character set (\fcharset), so
// Cyrillic documents read both from \'hh escapes and from \uN characters.
//
// The reader never throws on malformed data and ends on any input in time
// linear in its size.
#pragma once

class QByteArray;
class QString;
class QTextDocument;

namespace toolkit {

// Replaces the content of doc with the RTF document in data. Data that does not
// begin with "{\rtf" is shown as plain text, the way the rich-edit box does.
void readRtf(QTextDocument *doc, const QByteArray &data);

// Reads the file at path and replaces the content of doc with it. A file that
// cannot be opened or read raises EFOpenError "Cannot open file <path>", with
// path exactly as given; doc is left unchanged then.
void loadRtfFile(QTextDocument *doc, const QString &path);

} // namespace toolkit
