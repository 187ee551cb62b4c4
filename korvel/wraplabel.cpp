/*
 * Wraps a label's caption at single blanks and paints it: wrappedLines packs words into lines no
 * wider than the contents rectangle, and paintEvent draws them one font height apart.
 */
#include "wraplabel.h"

#include <QPainter>

namespace korvel {

QStringList TWrapLabel::wrappedLines() const
{
    const QFontMetrics fm(font());
    const int width = contentsRect().width();
    QStringList lines;
    QString line;
    bool first = true;
    for (const QString &word : text().split(QLatin1Char(' '))) {
        if (first) {
            line = word;
            first = false;
            continue;
        }
        const QString joined = line + QLatin1Char(' ') + word;
        // Splitting "1)  2)" gives "1)", "", "2)": when "1) " overflows, "1)" ends and the empty
        // word starts a line that " 2)" then ends.
        if (fm.horizontalAdvance(joined) <= width) {
            line = joined;
        } else {
            lines << line;
            line = word;
        }
    }
    lines << line;
    return lines;
}

void TWrapLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics fm(font());
    const QRect area = contentsRect();
    int y = area.top();
    for (const QString &line : wrappedLines()) {
        // A word wider than the label gets a rectangle as wide as itself.
        painter.drawText(QRect(area.left(), y, std::max(area.width(), fm.horizontalAdvance(line)), fm.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += fm.height();
    }
}

} // namespace korvel
