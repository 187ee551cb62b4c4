// The document writer: builds a QTextDocument through a QTextCursor and owns
// the placement of paragraphs and table cells. RTF marks the end of a paragraph
// (with the paragraph's formatting at that point) and the end of a cell or row;
// the parser turns those marks into the calls below.
#pragma once

#include <QString>
#include <QtGlobal>
#include <QTextCursor>
#include <QTextFormat>

#include <vector>

class QTextDocument;
class QTextTable;

namespace toolkit::rtf {

constexpr int kMaxColumns = 63;            // the most cells a Word table row has
constexpr int kCellBatch = 4096;           // table cells added at a time, at most
constexpr int kMaxTwips = 31680;           // 22 inches: bounds every length we lay out
constexpr double kTwipsPerPixel = 15.0;    // 1440 twips an inch, 96 pixels an inch

inline double twipsToPixels(int twips) { return twips / kTwipsPerPixel; }

// Characters that must not reach the document as text: controls (the cursor
// would read line ends as new blocks), the document's own frame marks and
// object placeholder, non-characters, and halves of surrogate pairs. Spaces
// past kMaxSpaceRun in a row are dropped (bounds.h).
QString cleanText(const QString &text);

// Puts a zero-width space after every kMaxUnbrokenRun characters of a run
// with no place to break a line (bounds.h), in the built doc.
void breakLongWords(QTextDocument *doc);

// The definition of the current table row: its cells' right edges and borders.
struct RowDefinition {
    std::vector<int> cellRight; // twips, from the same origin as left
    int left = 0;
    int gap = 108; // half the space between cells, Word's default
    bool borders = false;
};

// Builds the document. RTF marks the end of a paragraph (with the paragraph's
// formatting at that point) and the end of a cell or row, so the writer applies
// a block's format when the block ends and opens the next block, cell or row only
// when something is written into it: a document's closing \par or a cell's last
// \par leaves no empty paragraph behind.
class DocumentWriter {
public:
    DocumentWriter(QTextDocument *doc, const RowDefinition &row) : cursor_(doc), rowDefinition_(row) {}

    // Both raise BoundExceeded when the paragraph grows past kMaxParagraphLength
    // or the format changes for the kMaxFormatChanges + 1st time.
    void insertText(const QString &text, const QTextCharFormat &format, bool inTable);
    void insertImage(const QTextImageFormat &format, bool inTable);
    void endParagraph(const QTextBlockFormat &format, const QTextCharFormat &markFormat, bool inTable);
    void endCell(const QTextBlockFormat &format);
    void endRow();
    void finish(const QTextBlockFormat &format);

private:
    void place(bool inTable);
    void checkBounds(qsizetype added, const QTextCharFormat &format);
    void openParagraph(const QTextCharFormat &markFormat);
    bool startTable();
    bool fits(qint64 cells) const;
    void appendColumns(int wanted);
    void enterCell();
    void leaveTable();
    void dropSpareRows();
    QTextTableFormat tableFormat(int columns) const;

    QTextCursor cursor_;
    const RowDefinition &rowDefinition_;
    QTextTable *table_ = nullptr;
    int row_ = 0;
    int column_ = 0;
    bool paragraphEnded_ = false; // the cursor's block is complete; the next text opens a new one
    bool cellEnded_ = false;      // the next text goes into cell column_ of row_
    bool rowEnded_ = false;       // the next text opens a new row
    // Cells of the document's tables, spare rows included. Past kMaxCells no
    // table, row or column is added: the text of further cells runs into the
    // last cell, or on in its paragraph outside a table.
    qint64 cells_ = 0;
    QTextCharFormat lastFormat_; // of the text written last
    qint64 formatChanges_ = 0;
};

} // namespace toolkit::rtf
