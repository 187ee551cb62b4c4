/*
 * Estimates an upper bound on how tall a document can become, from paragraph lengths, font line
 * spacings, picture heights, paragraph margins and table rows, without laying the document out.
 * pageHeightFor then asks for pages only when that bound reaches kUnpagedHeight. LineHeights
 * caches line spacing by character-format index, so the metrics of a format's font are built once
 * per pass however many fragments share that format.
 */
#include "toolkit/rtf/pages.h"

#include "toolkit/rtfreader.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace toolkit::rtf {
namespace {

// Below Qt's end of an unpaged layout (8,388,607), with room for the margins
// of the box and its rounding.
constexpr qreal kUnpagedHeight = 8000000;

class LineHeights {
public:
    explicit LineHeights(const QTextDocument &doc) : defaultFont_(doc.defaultFont()) {}

    qreal of(const QTextCharFormat &format, int index)
    {
        const auto known = heights_.constFind(index);
        if (known != heights_.constEnd())
            return *known;
        // The format's font is resolved against the document's default font, so properties the
        // format leaves unset take the document's values before the spacing is measured.
        const qreal height = QFontMetricsF(format.font().resolve(defaultFont_)).lineSpacing();
        heights_.insert(index, height);
        return height;
    }

private:
    QFont defaultFont_;
    QHash<int, qreal> heights_; // by the index of the character format
};

qreal tableRowsHeight(const QTextFrame *frame)
{
    qreal height = 0;
    for (const QTextFrame *child : frame->childFrames()) {
        if (const auto *table = qobject_cast<const QTextTable *>(child)) {
            const QTextTableFormat format = table->format();
            // Each row adds cell padding and border above and below, plus the spacing between
            // rows. With padding 2, border 1 and spacing 2, a row adds 8, so 100 rows add 800; the
            // outer borders and the table's margins are added once more on top of that.
            const qreal row = 2 * (format.cellPadding() + format.border()) + format.cellSpacing();
            height += table->rows() * row + 2 * format.border() + format.topMargin() + format.bottomMargin();
        }
        // This recurses into every child frame, tables included, so tables nested inside cells are
        // counted as well.
        height += tableRowsHeight(child);
    }
    return height;
}

} // namespace

qreal heightAtMost(const QTextDocument &doc)
{
    LineHeights lines(doc);
    qreal height = 2 * doc.documentMargin() + tableRowsHeight(doc.rootFrame());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The block's own format is the starting point, so an empty paragraph still gets a line
        // height.
        qreal tallest = lines.of(block.charFormat(), block.charFormatIndex());
        qreal pictures = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            tallest = std::max(tallest, lines.of(format, fragment.charFormatIndex()));
            if (format.isImageFormat())
                pictures += format.toImageFormat().height() * fragment.length();
        }
        const QTextBlockFormat paragraph = block.blockFormat();
        // block.length() includes the paragraph's separator. A paragraph of 10 characters whose
        // tallest line spacing is 20 adds 3·20·11 = 660, plus twice its top and bottom margins.
        height += 2 * (paragraph.topMargin() + paragraph.bottomMargin()) + pictures + 3 * tallest * block.length();
    }
    return height;
}

qreal pageHeightFor(const QTextDocument &doc)
{
    return heightAtMost(doc) < kUnpagedHeight ? -1 : kLayoutPageHeight;
}

} // namespace toolkit::rtf
