/*
 * Checks instruction documents against size limits before and after reading, and builds the error
 * phrases. boundExceeded looks at raw bytes: file size first, then for RTF a token scan counting
 * paragraph breaks and table cells, otherwise a count of line-break bytes. textBoundExceeded looks
 * at the built QTextDocument for overlong grapheme clusters. Each returns an empty string when
 * within bounds, and the reason otherwise.
 */
#include "toolkit/rtf/bounds.h"

#include "toolkit/rtf/parser.h"
#include "toolkit/rtf/tokenizer.h"
#include "toolkit/rtf/writer.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace toolkit::rtf {
namespace {

QString tooManyParagraphs()
{
    return QStringLiteral("it has more than %1 paragraphs and line breaks, the most that instructions may have")
        .arg(kMaxParagraphs);
}

QString characterTooLong()
{
    return QStringLiteral("it has a character built of more than %1 parts (a letter and its accents), the most that "
                          "instructions may have")
        .arg(kMaxCharacterParts);
}

QString tooManyCells()
{
    return QStringLiteral("its tables have more than %1 cells, the most that instructions may have").arg(kMaxCells);
}

// Counts as the writer builds: every row of a table has as many cells as the
// widest row or definition so far (at most kMaxColumns), however few it fills.
// The count runs over every destination, so it never counts fewer than the
// document shows.
QString rtfBoundExceeded(QByteArrayView data)
{
    Tokenizer tokens(data);
    qint64 paragraphs = 0;
    qint64 cells = 0;
    int defined = 0; // \cellx since \trowd
    int marks = 0;   // \cell since \row
    int widest = 1;
    // Example: \trowd with three \cellx, then two \cell and \row, adds 3; a later row with no new
    // \trowd still adds at least 3, since widest never shrinks.
    const auto endRow = [&] {
        widest = std::min(kMaxColumns, std::max({widest, defined, marks}));
        cells += widest;
        marks = 0;
    };
    for (Token t = tokens.next(); t.kind != Token::End; t = tokens.next()) {
        if (t.kind != Token::Word)
            continue;
        const QByteArrayView word = t.text;
        if (word == "par" || word == "line" || word == "page" || word == "sect" || word == "nestrow") {
            if (++paragraphs > kMaxParagraphs)
                return tooManyParagraphs();
        } else if (word == "cell") {
            ++marks;
        } else if (word == "cellx") {
            ++defined;
        } else if (word == "trowd") {
            defined = 0;
        } else if (word == "row") {
            endRow();
        } else if (word == "bin") {
            // Skips the binary payload so its bytes are not read as control words; a \bin without
            // a number skips nothing.
            tokens.takeBinary(t.hasParam ? t.param : 0);
        }
        // Checked after every word, so a huge table stops the scan early.
        if (cells > kMaxCells)
            return tooManyCells();
    }
    // Cells marked after the last \row still count as a row.
    if (marks > 0)
        endRow();
    return cells > kMaxCells ? tooManyCells() : QString();
}

} // namespace

QString fileTooLarge()
{
    return QStringLiteral("it is larger than %1 MiB, the most that instructions may have")
        .arg(kMaxFileBytes / (1024 * 1024));
}

QString paragraphTooLong()
{
    return QStringLiteral("it has a paragraph of more than %1 characters, the most that instructions may have")
        .arg(kMaxParagraphLength);
}

QString tooManyFormatChanges()
{
    return QStringLiteral("its text changes its format more than %1 times, the most that instructions may have")
        .arg(kMaxFormatChanges);
}

QString tooManyFonts()
{
    return QStringLiteral("it uses more than %1 fonts (faces, sizes and styles), the most that instructions may have")
        .arg(kMaxFonts);
}

QString textBoundExceeded(const QTextDocument &doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // A block no longer than the limit cannot hold a longer character, so the grapheme scan is
        // skipped.
        if (text.size() <= kMaxCharacterParts)
            continue;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        for (qsizetype end = characters.toNextBoundary(); end >= 0; end = characters.toNextBoundary()) {
            // end - start is the number of UTF-16 units in one grapheme, a base letter plus its
            // combining marks.
            if (end - start > kMaxCharacterParts)
                return characterTooLong();
            start = end;
        }
    }
    return QString();
}

QString boundExceeded(const QByteArray &data)
{
    // Size is checked first, so no scan runs over an oversized file.
    if (data.size() > kMaxFileBytes)
        return fileTooLarge();
    if (isRtf(data))
        return rtfBoundExceeded(data);
    // Plain text: every \n and every \r counts, so a CRLF pair counts as two.
    if (std::count(data.cbegin(), data.cend(), '\n') + std::count(data.cbegin(), data.cend(), '\r')
        > kMaxParagraphs)
        return tooManyParagraphs();
    return QString();
}

} // namespace toolkit::rtf
