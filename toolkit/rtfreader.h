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
// table cells, 10,000 characters a paragraph, 40,000 changes of character
// format, 500 fonts, 32 parts of a character) and reads and lays out any other
// in time linear in its size. Its parts live in rtf/; this header is the one
// that callers include.
#pragma once

#include "toolkit/errors.h"

#include <QtGlobal>

#include <functional>

class QByteArray;
class QString;
class QTextDocument;

namespace toolkit {

// Qt lays a document out on pages. On pages of no height (a text box's own)
// it stops at 8,388,607 pixels and loops for ever on a taller document. The
// reader gives a document that can grow that tall pages of this height, some
// 14,000 printed pages, an end no instructions reach (a line that would cross
// it moves to the next page), and leaves the others unpaged (rtf/pages.h). A
// text box that shows the document keeps its pages (TRichEdit).
constexpr qreal kLayoutPageHeight = 16000000;

// A document beyond the reader's bounds; the text says which bound.
class ERtfBoundError : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

// Replaces the content of doc with the RTF document in data. Data that does not
// begin with "{\rtf" is shown as plain text, the way the rich-edit box does.
// Data beyond a bound raises ERtfBoundError and leaves doc unchanged.
//
// A doc that has a layout lays the new content out in steps between events,
// the start at once, so that the window answers while a long document is laid
// out. ready runs when the content is there and before any of it is laid out:
// what it asks of the layout (where a place is) lays nothing out.
void readRtf(QTextDocument *doc, const QByteArray &data, const std::function<void()> &ready = {});

// Reads the file at path and replaces the content of doc with it. A file that
// cannot be opened or read raises EFOpenError "Cannot open file <path>", with
// path exactly as given; anything but a regular file (a FIFO, a device, also
// behind a link) and a document beyond a bound raise "Cannot open file <path>:
// <why>". The file is never waited on, and doc is left unchanged on any error.
// ready as for readRtf.
void loadRtfFile(QTextDocument *doc, const QString &path, const std::function<void()> &ready = {});

} // namespace toolkit
