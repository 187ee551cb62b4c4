#include "toolkit/rtf/writer.h"

#include "toolkit/rtf/bounds.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <vector>

namespace toolkit::rtf {

QString cleanText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    int spaces = 0; // at the end of out
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == ' ') {
            if (++spaces <= kMaxSpaceRun)
                out.append(QLatin1Char(' '));
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0xFDD0 || c == 0xFDD1 || c == QChar::ObjectReplacementCharacter
            || c == 0xFFFE || c == 0xFFFF)
            continue;
        spaces = 0;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append(text.at(i));
            out.append(text.at(++i));
        } else if (QChar::isSurrogate(c)) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (c == QChar::ParagraphSeparator) {
            out.append(QChar(QChar::LineSeparator));
        } else {
            out.append(text.at(i));
        }
    }
    return out;
}

namespace {

// Whether text may hold more than kMaxUnbrokenRun characters in a row with no
// place to break: a quick look, between the spaces and tabs only.
bool mayHaveLongWords(const QString &text)
{
    int run = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        run = u == ' ' || u == '\t' || u == QChar::LineSeparator || u == 0x200B ? 0 : run + 1;
        if (run > kMaxUnbrokenRun)
            return true;
    }
    return false;
}

// Where text needs a place to break: after every kMaxUnbrokenRun characters
// of a run without one, moved on to the end of a character.
std::vector<qsizetype> breaksNeeded(const QString &text)
{
    std::vector<qsizetype> at;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = lines.toNextBoundary(); end >= 0; end = lines.toNextBoundary()) {
        for (qsizetype next = start + kMaxUnbrokenRun; next < end;) {
            characters.setPosition(next);
            if (!characters.isAtBoundary())
                next = characters.toNextBoundary();
            if (next < 0 || next >= end)
                break;
            at.push_back(next);
            next += kMaxUnbrokenRun;
        }
        start = end;
    }
    return at;
}

} // namespace

void breakLongWords(QTextDocument *doc)
{
    QTextCursor batch(doc); // one edit for all the spaces
    batch.beginEditBlock();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 <= kMaxUnbrokenRun)
            continue;
        const QString text = block.text();
        if (!mayHaveLongWords(text))
            continue;
        const std::vector<qsizetype> at = breaksNeeded(text);
        QTextCursor cursor(block);
        for (auto it = at.rbegin(); it != at.rend(); ++it) { // from the end: the places before stay where they are
            cursor.setPosition(block.position() + int(*it));
            cursor.insertText(QString(QChar(0x200B)));
        }
    }
    batch.endEditBlock();
}

void DocumentWriter::insertText(const QString &text, const QTextCharFormat &format, bool inTable)
{
    place(inTable);
    openParagraph(format);
    checkBounds(text.size(), format);
    cursor_.insertText(text, format);
}

void DocumentWriter::insertImage(const QTextImageFormat &format, bool inTable)
{
    place(inTable);
    openParagraph(QTextCharFormat());
    checkBounds(1, format);
    cursor_.insertImage(format);
}

// Before the text is written, so that the trial copy never holds more than a
// bound allows.
void DocumentWriter::checkBounds(qsizetype added, const QTextCharFormat &format)
{
    if (cursor_.block().length() - 1 + added > kMaxParagraphLength)
        throw BoundExceeded{paragraphTooLong()};
    if (format != lastFormat_) {
        if (++formatChanges_ > kMaxFormatChanges)
            throw BoundExceeded{tooManyFormatChanges()};
        lastFormat_ = format;
    }
}

void DocumentWriter::endParagraph(const QTextBlockFormat &format, const QTextCharFormat &markFormat, bool inTable)
{
    place(inTable);
    openParagraph(markFormat);
    cursor_.setBlockFormat(format);
    if (cursor_.block().length() <= 1)
        cursor_.setBlockCharFormat(markFormat); // an empty line is as high as its mark
    paragraphEnded_ = true;
}

void DocumentWriter::endCell(const QTextBlockFormat &format)
{
    place(true);
    if (!table_)
        return; // past the document's cells
    if (!paragraphEnded_)
        cursor_.setBlockFormat(format);
    paragraphEnded_ = false;
    ++column_;
    cellEnded_ = true;
}

void DocumentWriter::endRow()
{
    if (!table_)
        return;
    appendColumns(std::min<int>(int(rowDefinition_.cellRight.size()), kMaxColumns));
    if (row_ == 0) // a writer may define the first row only at its end
        table_->setFormat(tableFormat(table_->columns()));
    rowEnded_ = true;
    cellEnded_ = false;
    paragraphEnded_ = false;
}

void DocumentWriter::finish(const QTextBlockFormat &format)
{
    if (!paragraphEnded_ && !cellEnded_ && !rowEnded_)
        cursor_.setBlockFormat(format);
    if (table_)
        dropSpareRows();
}

void DocumentWriter::place(bool inTable)
{
    if (!inTable) {
        if (table_)
            leaveTable();
        return;
    }
    if (!table_) {
        startTable();
        return;
    }
    if (rowEnded_) {
        // Rows are added in batches and the unused ones dropped when the table
        // ends: QTextTable rebuilds its cell grid at each change of its shape,
        // so one row at a time would take time quadratic in the table's length.
        if (++row_ >= table_->rows()) {
            const int columns = table_->columns();
            const int rows = int(std::min<qint64>(std::clamp(kCellBatch / columns, 1, table_->rows()),
                                                  (kMaxCells - cells_) / columns));
            if (rows > 0) {
                table_->appendRows(rows);
                cells_ += qint64(rows) * columns;
            } else {
                row_ = table_->rows() - 1; // past the document's cells: into the last row
            }
        }
        column_ = 0;
        rowEnded_ = false;
        cellEnded_ = true;
    }
    if (cellEnded_)
        enterCell();
}

void DocumentWriter::openParagraph(const QTextCharFormat &markFormat)
{
    if (paragraphEnded_) {
        cursor_.insertBlock(QTextBlockFormat(), markFormat);
        paragraphEnded_ = false;
    }
}

bool DocumentWriter::startTable()
{
    const int columns = std::clamp<int>(int(rowDefinition_.cellRight.size()), 1, kMaxColumns);
    if (!fits(columns))
        return false;
    cells_ += columns;
    // The table goes behind the block that the cursor is in.
    table_ = cursor_.insertTable(1, columns, tableFormat(columns));
    row_ = 0;
    column_ = 0;
    paragraphEnded_ = cellEnded_ = rowEnded_ = false;
    return true;
}

bool DocumentWriter::fits(qint64 cells) const
{
    return cells_ + cells <= kMaxCells;
}

void DocumentWriter::appendColumns(int wanted)
{
    const int more = wanted - table_->columns();
    if (more > 0 && fits(qint64(more) * table_->rows())) {
        table_->appendColumns(more);
        cells_ += qint64(more) * table_->rows();
    }
}

void DocumentWriter::enterCell()
{
    appendColumns(std::min(column_ + 1, kMaxColumns));
    column_ = std::min(column_, table_->columns() - 1); // cells past the last run into it
    cursor_ = table_->cellAt(row_, column_).lastCursorPosition();
    cellEnded_ = false;
    paragraphEnded_ = false;
}

void DocumentWriter::dropSpareRows()
{
    const int spare = table_->rows() - row_ - 1;
    if (spare > 0) {
        cells_ -= qint64(spare) * table_->columns();
        table_->removeRows(row_ + 1, spare);
    }
}

void DocumentWriter::leaveTable()
{
    dropSpareRows();
    cursor_ = table_->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    table_ = nullptr;
    paragraphEnded_ = cellEnded_ = rowEnded_ = false;
}

QTextTableFormat DocumentWriter::tableFormat(int columns) const
{
    const RowDefinition &row = rowDefinition_;
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(std::clamp(twipsToPixels(row.gap), 0.0, 20.0));
    format.setBorderCollapse(true);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(Qt::black));
    format.setBorder(row.borders ? 1 : 0);
    QList<QTextLength> widths;
    int previous = row.left;
    for (int i = 0; i < columns; ++i) {
        if (i < int(row.cellRight.size()) && row.cellRight[i] > previous) {
            widths << QTextLength(QTextLength::FixedLength, twipsToPixels(std::min(row.cellRight[i] - previous, kMaxTwips)));
            previous = row.cellRight[i];
        } else {
            widths << QTextLength();
        }
    }
    format.setColumnWidthConstraints(widths);
    return format;
}

} // namespace toolkit::rtf
