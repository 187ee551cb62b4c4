// The bounds of a document that the reader accepts. Instructions are a few
// dozen pages with some pictures; a file far beyond that (a runaway export, a
// hostile file, a device in the file's place) would hold the window for
// minutes and take gigabytes, because laying out and painting a document costs
// time and memory for every paragraph and table cell. What the reader accepts
// it loads and shows in time linear in its size.
//
// The file's size is checked before it is read; the paragraphs and cells are
// counted in one pass over the tokens before the document is touched, so that
// a refused document leaves the one shown before as it was. Groups nested past
// kMaxDepth are read past, and pictures past the document's picture budget are
// passed over, as the reader passes over any picture it cannot show.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace toolkit::rtf {

constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxParagraphs = 100000; // paragraph marks and line breaks
constexpr qint64 kMaxCells = 20000;       // table cells of the whole document
constexpr int kMaxDepth = 1000;           // groups nested deeper are read past, not kept
constexpr int kMaxPictures = 1000;        // pictures shown in one document
constexpr qint64 kMaxDocumentPicturePixels = 64LL * 1024 * 1024;

// The text for a file larger than kMaxFileBytes.
QString fileTooLarge();

// Why data is beyond a bound (a text that follows "Cannot open file <path>: "),
// or an empty string when the reader accepts it.
QString boundExceeded(const QByteArray &data);

} // namespace toolkit::rtf
