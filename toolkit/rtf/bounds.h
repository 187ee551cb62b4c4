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
//
// The other bounds are on the text as the document holds it, so they are
// measured while a trial copy of the document is built (one that is never laid
// out, and thrown away), again before the shown document is touched:
// - A paragraph's length. Qt lays a paragraph out as one piece, in one step
//   that no event interrupts, and each paint and each cursor step redoes work
//   for the whole paragraph: one paragraph of a megabyte held the window for
//   half a minute. Paragraphs of instructions are at most a few thousand
//   characters. Refused rather than cut into paragraphs, which would show
//   other than written (justified lines, indents, spacing at every cut).
// - The changes of character format along the text: each costs Qt a piece of
//   the document and of the layout, some microseconds, where plain text costs
//   some tenths of one a character; at the bound a document of 2 MB takes
//   about twice as long as plain text.
// - The fonts (face, size, weight, slant, super- or subscript): Qt asks the
//   system's font configuration for each face and builds a font for each
//   combination, in time that grows faster than their number.
// - The parts of one character as shown (a letter with its accents, joined
//   emoji): Qt shapes and draws them as one piece that no line breaks, and
//   each paint draws all of them. Unicode's stream-safe text has at most 30
//   marks on a letter.
// A run of more than kMaxSpaceRun spaces is kept as kMaxSpaceRun of them: Qt
// shows a run of spaces no wider than the rest of its line, and these are
// wider than any line already, so nothing on the screen changes.
//
// A word wider than its line Qt breaks anywhere, but to find each line's end
// it reads the whole rest of the word: time quadratic in the word's length,
// minutes for a paragraph of one word in a large font. A run of characters
// with no place to break it gets one (a zero-width space, which shows nothing)
// after every kMaxUnbrokenRun of them, so that each line's end is found in the
// next two hundred characters; words of instructions are far shorter.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QTextDocument;

namespace toolkit::rtf {

constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxParagraphs = 100000; // paragraph marks and line breaks
constexpr qint64 kMaxCells = 20000;       // table cells of the whole document
constexpr int kMaxDepth = 1000;           // groups nested deeper are read past, not kept
constexpr int kMaxPictures = 1000;        // pictures shown in one document
constexpr qint64 kMaxDocumentPicturePixels = 64LL * 1024 * 1024;
constexpr int kMaxParagraphLength = 10000;   // characters of one paragraph or cell, line breaks and pictures included
constexpr qint64 kMaxFormatChanges = 40000;  // changes of character format along the whole text
constexpr int kMaxFonts = 500;               // faces, sizes and styles of the whole document
constexpr int kMaxSpaceRun = 2000;           // spaces in a row that are kept
constexpr int kMaxCharacterParts = 32;       // UTF-16 units of one character as shown (a letter and its marks)
constexpr int kMaxUnbrokenRun = 200;         // characters in a row with no place to break a line

// The text for a file larger than kMaxFileBytes.
QString fileTooLarge();

// Raised while a document is built, when its text passes a bound above; the
// reader turns it into its refusal.
struct BoundExceeded {
    QString why; // as boundExceeded gives it
};

QString paragraphTooLong();
QString tooManyFormatChanges();
QString tooManyFonts();

// Why the built document doc is beyond the bounds that only its text shows and
// that its building did not check (the parts of a character), or an empty
// string when they hold.
QString textBoundExceeded(const QTextDocument &doc);

// Why data is beyond the bounds that its size and its tokens show (a text that
// follows "Cannot open file <path>: "), or an empty string when they hold.
QString boundExceeded(const QByteArray &data);

} // namespace toolkit::rtf
