#include "toolkit/rtf/writer.h"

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
    const int wanted = std::min<int>(int(rowDefinition_.cellRight.size()), kMaxColumns);
    if (wanted > table_->columns())
        table_->appendColumns(wanted - table_->columns());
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
        if (++row_ >= table_->rows())
            table_->appendRows(std::clamp(kCellBatch / table_->columns(), 1, table_->rows()));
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

void DocumentWriter::startTable()
{
    const int columns = std::clamp<int>(int(rowDefinition_.cellRight.size()), 1, kMaxColumns);
    // The table goes behind the block that the cursor is in.
    table_ = cursor_.insertTable(1, columns, tableFormat(columns));
    row_ = 0;
    column_ = 0;
    paragraphEnded_ = cellEnded_ = rowEnded_ = false;
}

void DocumentWriter::enterCell()
{
    const int wanted = std::min(column_ + 1, kMaxColumns);
    if (wanted > table_->columns())
        table_->appendColumns(wanted - table_->columns());
    column_ = std::min(column_, table_->columns() - 1); // cells past the last run into it
    cursor_ = table_->cellAt(row_, column_).lastCursorPosition();
    cellEnded_ = false;
    paragraphEnded_ = false;
}

void DocumentWriter::dropSpareRows()
{
    if (table_->rows() > row_ + 1)
        table_->removeRows(row_ + 1, table_->rows() - row_ - 1);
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
