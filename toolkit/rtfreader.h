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
// The reader never throws on malformed data. It refuses a document beyond its
// bounds (rtf/bounds.h: 16 MiB, 100,000 paragraphs and line breaks, 20,000
// table cells) and reads and lays out any other in time linear in its size.
// Its parts live in rtf/; this header is the one that callers include.
#pragma once

#include "toolkit/errors.h"

class QByteArray;
class QString;
class QTextDocument;

namespace toolkit {

// A document beyond the reader's bounds; the text says which bound.
class ERtfBoundError : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

// Replaces the content of doc with the RTF document in data. Data that does not
// begin with "{\rtf" is shown as plain text, the way the rich-edit box does.
// Data beyond a bound raises ERtfBoundError and leaves doc unchanged.
void readRtf(QTextDocument *doc, const QByteArray &data);

// Reads the file at path and replaces the content of doc with it. A file that
// cannot be opened or read raises EFOpenError "Cannot open file <path>", with
// path exactly as given; anything but a regular file (a FIFO, a device, also
// behind a link) and a document beyond a bound raise "Cannot open file <path>:
// <why>". The file is never waited on, and doc is left unchanged on any error.
void loadRtfFile(QTextDocument *doc, const QString &path);

} // namespace toolkit
