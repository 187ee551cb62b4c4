#include "toolkit/rtf/writer.h"

#include "toolkit/rtf/bounds.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace toolkit::rtf {

QString cleanText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append(text.at(i));
            out.append(text.at(++i));
        } else if (QChar::isSurrogate(c)) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (c == QChar::ParagraphSeparator) {
            out.append(QChar(QChar::LineSeparator));
        } else if ((c < 0x20 && c != '\t') || c == 0xFDD0 || c == 0xFDD1 || c == QChar::ObjectReplacementCharacter
                   || c == 0xFFFE || c == 0xFFFF) {
            continue;
        } else {
            out.append(text.at(i));
        }
    }
    return out;
}

void DocumentWriter::insertText(const QString &text, const QTextCharFormat &format, bool inTable)
{
    place(inTable);
    openParagraph(format);
    cursor_.insertText(text, format);
}

void DocumentWriter::insertImage(const QTextImageFormat &format, bool inTable)
{
    place(inTable);
    openParagraph(QTextCharFormat());
    cursor_.insertImage(format);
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
