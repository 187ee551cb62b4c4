// The reader has three parts, in the order the data flows:
//
//  - Tokenizer cuts the bytes into groups, control words, control symbols, \'hh
//    bytes and runs of plain text;
//  - Parser keeps the group stack (destination, character and paragraph state),
//    the font and colour tables and the text of the current run, and turns the
//    control words into calls on
//  - DocumentWriter, which builds the document through a QTextCursor and owns
//    the placement of paragraphs and table cells.
#include "toolkit/rtfreader.h"

#include "toolkit/errors.h"
#include "toolkit/jpeg.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace toolkit {
namespace {

constexpr int kMaxDepth = 1000;            // groups nested deeper are read past, not kept
constexpr int kMaxColumns = 63;            // the most cells a Word table row has
constexpr int kRowBatch = 1024;            // table rows added at a time, at most
constexpr int kMaxTwips = 31680;           // 22 inches: bounds every length we lay out
constexpr int kMaxPictureSide = 8192;      // pixels, decoded or shown
constexpr qint64 kMaxPicturePixels = 32LL * 1024 * 1024;
constexpr double kTwipsPerPixel = 15.0;    // 1440 twips an inch, 96 pixels an inch
constexpr int kDefaultHalfPoints = 24;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Token {
    enum Kind { End, OpenGroup, CloseGroup, Word, Symbol, Byte, Text };
    Kind kind = End;
    QByteArrayView text; // the letters of a word, or a run of plain text
    int param = 0;
    bool hasParam = false;
    uchar ch = 0; // a control symbol, or the value of \'hh

    static Token of(Kind kind)
    {
        Token t;
        t.kind = kind;
        return t;
    }
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView data) : data_(data) {}

    Token next();
    // The raw bytes behind \binN (as many as there are).
    QByteArrayView takeBinary(qint64 count);

private:
    Token control();
    bool more() const { return pos_ < data_.size(); }

    QByteArrayView data_;
    qsizetype pos_ = 0;
};

Token Tokenizer::next()
{
    while (more()) {
        switch (data_[pos_]) {
        case '{':
            ++pos_;
            return Token::of(Token::OpenGroup);
        case '}':
            ++pos_;
            return Token::of(Token::CloseGroup);
        case '\\':
            return control();
        case '\r':
        case '\n':
            ++pos_; // line ends in the file are not text
            continue;
        default: {
            const qsizetype start = pos_;
            while (more()) {
                const char c = data_[pos_];
                if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
                    break;
                ++pos_;
            }
            Token t;
            t.kind = Token::Text;
            t.text = data_.sliced(start, pos_ - start);
            return t;
        }
        }
    }
    return {};
}

Token Tokenizer::control()
{
    Token t;
    ++pos_; // the backslash
    if (!more())
        return t;
    const char c = data_[pos_];
    if (isLetter(c)) {
        const qsizetype start = pos_;
        while (more() && isLetter(data_[pos_]))
            ++pos_;
        t.kind = Token::Word;
        t.text = data_.sliced(start, pos_ - start);
        bool negative = false;
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' && isDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (more() && isDigit(data_[pos_])) {
            qint64 value = 0;
            while (more() && isDigit(data_[pos_])) {
                value = std::min<qint64>(value * 10 + (data_[pos_] - '0'), INT_MAX);
                ++pos_;
            }
            t.hasParam = true;
            t.param = int(negative ? -value : value);
        }
        if (more() && data_[pos_] == ' ')
            ++pos_; // the delimiter belongs to the word
        return t;
    }
    ++pos_;
    if (c == '\'') {
        const int high = more() ? hexValue(data_[pos_]) : -1;
        const int low = pos_ + 1 < data_.size() ? hexValue(data_[pos_ + 1]) : -1;
        if (high >= 0 && low >= 0) {
            pos_ += 2;
            t.kind = Token::Byte;
            t.ch = uchar(high * 16 + low);
            return t;
        }
        if (high >= 0)
            ++pos_; // a truncated escape goes with the one digit it has
    }
    if (c == '\r' || c == '\n') {
        t.kind = Token::Word; // a backslash before a line end is a paragraph mark
        t.text = QByteArrayView("par");
        return t;
    }
    t.kind = Token::Symbol;
    t.ch = uchar(c);
    return t;
}

QByteArrayView Tokenizer::takeBinary(qint64 count)
{
    count = std::clamp<qint64>(count, 0, data_.size() - pos_);
    const QByteArrayView bytes = data_.sliced(pos_, count);
    pos_ += count;
    return bytes;
}

// Code pages. 1251 and 1252 are built in (they are what the lab's documents use);
// the others go through QStringDecoder, which knows the Windows code pages when
// Qt is built with ICU, as Debian's is. An unknown code page reads as 1252.
constexpr int kSymbolCodepage = 42;     // Windows' own number for symbol fonts
constexpr int kWingdingsCodepage = -42; // ours: Wingdings, used for list bullets

// Bytes 0x80..0xBF of code page 1251 (0xC0..0xFF are U+0410..U+044F). The one
// undefined byte maps to the C1 control of its value, as Windows maps it.
const char16_t kCp1251[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Bytes 0x80..0x9F of code page 1252; the rest is Latin-1.
const char16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Symbol font's letters as Unicode, from 0x20; 0 marks an empty place.
// Technical texts write Greek letters and signs (Ω, μ, Δ, ±, ≈) in this font.
const char16_t kSymbol[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

char16_t symbolChar(uchar byte)
{
    return byte >= 0x20 ? kSymbol[byte - 0x20] : 0;
}

// Wingdings is a picture font; word processors use a few of its signs as list
// bullets. Those read as their Unicode shapes, any other sign as a plain bullet.
char16_t wingdingsChar(uchar byte)
{
    switch (byte) {
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x71: return 0x2751;
    case 0x75: return 0x25C6;
    case 0x76: return 0x2756;
    case 0xA7: return 0x25AA;
    case 0xA8: return 0x25FB;
    case 0xD8: return 0x27A2;
    case 0xFC: return 0x2713;
    case 0xFE: return 0x2611;
    default: return byte > 0x20 ? 0x2022 : byte == 0x20 ? 0x20 : 0;
    }
}

int codepageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return kSymbolCodepage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // 1 ("default") and unknown ones: the document's code page
    }
}

class TextDecoder {
public:
    QString decode(QByteArrayView bytes, int codepage);

private:
    QStringDecoder *decoderFor(int codepage);

    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

QString TextDecoder::decode(QByteArrayView bytes, int codepage)
{
    QString out;
    out.reserve(bytes.size());
    switch (codepage) {
    case 1251:
        for (const char c : bytes) {
            const uchar b = uchar(c);
            out.append(QChar(b < 0x80 ? b : b < 0xC0 ? kCp1251[b - 0x80] : 0x0410 + (b - 0xC0)));
        }
        return out;
    case 1252:
        for (const char c : bytes) {
            const uchar b = uchar(c);
            out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : b));
        }
        return out;
    case kSymbolCodepage:
    case kWingdingsCodepage:
        for (const char c : bytes) {
            const char16_t u = codepage == kSymbolCodepage ? symbolChar(uchar(c)) : wingdingsChar(uchar(c));
            if (u != 0)
                out.append(QChar(u));
        }
        return out;
    default:
        break;
    }
    if (QStringDecoder *decoder = decoderFor(codepage))
        return decoder->decode(bytes);
    return decode(bytes, 1252);
}

QStringDecoder *TextDecoder::decoderFor(int codepage)
{
    auto found = decoders_.find(codepage);
    if (found != decoders_.end())
        return found->second.get();

    QList<QByteArray> names;
    switch (codepage) {
    case 932: names << "Shift_JIS"; break;
    case 936: names << "GBK"; break;
    case 949: names << "windows-949"; break;
    case 950: names << "Big5"; break;
    case 10000: names << "macintosh"; break;
    case 20866: names << "KOI8-R"; break;
    case 21866: names << "KOI8-U"; break;
    case 65001: names << "UTF-8"; break;
    default:
        if (codepage >= 28591 && codepage <= 28606)
            names << "ISO-8859-" + QByteArray::number(codepage - 28590);
        break;
    }
    if (codepage > 0) {
        const QByteArray number = QByteArray::number(codepage);
        names << "windows-" + number << "cp" + number << "IBM" + number;
    }
    std::unique_ptr<QStringDecoder> decoder;
    for (const QByteArray &name : std::as_const(names)) {
        auto candidate = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (candidate->isValid()) {
            decoder = std::move(candidate);
            break;
        }
    }
    return decoders_.emplace(codepage, std::move(decoder)).first->second.get();
}

// Characters that must not reach the document as text: controls (the cursor
// would read line ends as new blocks), the document's own frame marks and
// object placeholder, non-characters, and halves of surrogate pairs.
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

double twipsToPixels(int twips) { return twips / kTwipsPerPixel; }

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

    void insertText(const QString &text, const QTextCharFormat &format, bool inTable);
    void insertImage(const QTextImageFormat &format, bool inTable);
    void endParagraph(const QTextBlockFormat &format, const QTextCharFormat &markFormat, bool inTable);
    void endCell(const QTextBlockFormat &format);
    void endRow();
    void finish(const QTextBlockFormat &format);

private:
    void place(bool inTable);
    void openParagraph(const QTextCharFormat &markFormat);
    void startTable();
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
};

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
            table_->appendRows(std::min(table_->rows(), kRowBatch));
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

// The control words the parser acts on. Words not listed are passed over.
enum class Kw : quint8 {
    Unknown,
    // destinations
    SkipGroup, FontTable, ColorTable, Picture, ShapeInstance, ShapeText, ShapePicture,
    // document and tables of the header
    DocCodepage, AnsiCodepage, DefaultFont, Font, Charset, FontCodepage, Red, Green, Blue,
    // characters
    Plain, Bold, Italic, Underline, Strike, Hidden, FontSize, Foreground, Background, VerticalAlign,
    // paragraphs
    Pard, Align, LeftIndent, RightIndent, FirstIndent, SpaceBefore, SpaceAfter, LeftToRight, RightToLeft,
    InTable, NestLevel, Par, Cell, Row,
    // table rows
    RowDefaults, CellRight, RowGap, RowLeft, CellBorder, BorderStyle, BorderNone,
    // text
    Char, Unicode, UnicodeSkip, Bin,
    // pictures
    Blip, PicWidthGoal, PicHeightGoal, PicScaleX, PicScaleY,
};

enum PictureKind { NoPicture, Png, Jpeg, OtherPicture };

struct Keyword {
    Kw kind = Kw::Unknown;
    int value = 0;
};

const QHash<QByteArray, Keyword> &keywords()
{
    static const QHash<QByteArray, Keyword> table = [] {
        QHash<QByteArray, Keyword> t;
        const auto add = [&t](const char *name, Kw kind, int value = 0) { t.insert(QByteArray(name), {kind, value}); };
        // Groups whose text is never shown: tables read elsewhere, document
        // properties, headers and footers, notes, field codes, list and style
        // definitions, the metafile copy that stands beside a picture.
        for (const char *name :
             {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
              "footerf", "footnote", "annotation", "atnid", "atnauthor", "atnref", "atndate", "atntime", "atnicn",
              "pn", "pntxta", "pntxtb", "xe", "tc", "txe", "rxe", "private", "template", "filetbl", "revtbl",
              "listtable", "listoverridetable", "rsidtbl", "generator", "fldinst", "nonshppict", "shprslt",
              "objdata", "objclass", "objname", "bkmkstart", "bkmkend", "fchars", "lchars", "ftnsep", "ftnsepc",
              "ftncn", "aftnsep", "aftnsepc", "aftncn", "userprops", "docvar", "xmlnstbl", "themedata",
              "colorschememapping", "datastore", "latentstyles", "listpicture", "pgdsctbl", "do", "comment",
              "doccomm", "author", "operator", "title", "subject", "keywords", "company", "manager", "category",
              "creatim", "revtim", "printim", "buptim", "hlinkbase", "datafield", "blipuid", "picprop", "falt",
              "panose", "fname", "mmathPr", "passwordhash", "protusertbl"})
            add(name, Kw::SkipGroup);
        add("fonttbl", Kw::FontTable);
        add("colortbl", Kw::ColorTable);
        add("pict", Kw::Picture);
        add("shpinst", Kw::ShapeInstance);
        add("shptxt", Kw::ShapeText);
        add("shppict", Kw::ShapePicture);

        add("ansi", Kw::DocCodepage, 1252);
        add("mac", Kw::DocCodepage, 10000);
        add("pc", Kw::DocCodepage, 437);
        add("pca", Kw::DocCodepage, 850);
        add("ansicpg", Kw::AnsiCodepage);
        add("deff", Kw::DefaultFont);
        add("f", Kw::Font);
        add("fcharset", Kw::Charset);
        add("cpg", Kw::FontCodepage);
        add("red", Kw::Red);
        add("green", Kw::Green);
        add("blue", Kw::Blue);

        add("plain", Kw::Plain);
        add("b", Kw::Bold);
        add("i", Kw::Italic);
        for (const char *name : {"ul", "uldb", "ulth", "ulw"})
            add(name, Kw::Underline, QTextCharFormat::SingleUnderline);
        for (const char *name : {"uld", "ulthd"})
            add(name, Kw::Underline, QTextCharFormat::DotLine);
        for (const char *name : {"uldash", "ulldash", "ulthdash", "ulthldash"})
            add(name, Kw::Underline, QTextCharFormat::DashUnderline);
        for (const char *name : {"uldashd", "ulthdashd"})
            add(name, Kw::Underline, QTextCharFormat::DashDotLine);
        for (const char *name : {"uldashdd", "ulthdashdd"})
            add(name, Kw::Underline, QTextCharFormat::DashDotDotLine);
        for (const char *name : {"ulwave", "ulhwave", "ululdbwave"})
            add(name, Kw::Underline, QTextCharFormat::WaveUnderline);
        add("ulnone", Kw::Underline, QTextCharFormat::NoUnderline);
        add("strike", Kw::Strike);
        add("striked", Kw::Strike);
        add("v", Kw::Hidden);
        add("fs", Kw::FontSize);
        add("cf", Kw::Foreground);
        add("cb", Kw::Background);
        add("highlight", Kw::Background);
        add("chcbpat", Kw::Background);
        add("super", Kw::VerticalAlign, QTextCharFormat::AlignSuperScript);
        add("sub", Kw::VerticalAlign, QTextCharFormat::AlignSubScript);
        add("nosupersub", Kw::VerticalAlign, QTextCharFormat::AlignNormal);

        add("pard", Kw::Pard);
        add("ql", Kw::Align, Qt::AlignLeft);
        add("qc", Kw::Align, Qt::AlignHCenter);
        add("qr", Kw::Align, Qt::AlignRight);
        add("qj", Kw::Align, Qt::AlignJustify);
        add("qd", Kw::Align, Qt::AlignJustify);
        add("li", Kw::LeftIndent);
        add("lin", Kw::LeftIndent);
        add("ri", Kw::RightIndent);
        add("rin", Kw::RightIndent);
        add("fi", Kw::FirstIndent);
        add("sb", Kw::SpaceBefore);
        add("sa", Kw::SpaceAfter);
        add("ltrpar", Kw::LeftToRight);
        add("rtlpar", Kw::RightToLeft);
        add("intbl", Kw::InTable);
        add("itap", Kw::NestLevel);
        add("par", Kw::Par);
        add("page", Kw::Par);
        add("sect", Kw::Par);
        add("cell", Kw::Cell);
        add("row", Kw::Row);

        add("trowd", Kw::RowDefaults);
        add("cellx", Kw::CellRight);
        add("trgaph", Kw::RowGap);
        add("trleft", Kw::RowLeft);
        for (const char *name : {"clbrdrt", "clbrdrb", "clbrdrl", "clbrdrr", "trbrdrt", "trbrdrb", "trbrdrl",
                                 "trbrdrr", "trbrdrh", "trbrdrv"})
            add(name, Kw::CellBorder);
        for (const char *name :
             {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair", "brdrinset", "brdroutset",
              "brdrtriple", "brdrdashsm", "brdrdashd", "brdrdashdd", "brdrdashdot", "brdrdashdotdot",
              "brdrdashdotstr", "brdrwavy", "brdrwavydb", "brdrengrave", "brdremboss", "brdrframe", "brdrtnthsg",
              "brdrthtnsg", "brdrtnthtnsg", "brdrtnthmg", "brdrthtnmg", "brdrtnthtnmg", "brdrtnthlg",
              "brdrthtnlg", "brdrtnthtnlg"})
            add(name, Kw::BorderStyle);
        // \brdrnone, and the paragraph border sides, which end a cell border's words
        for (const char *name : {"brdrnone", "brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box"})
            add(name, Kw::BorderNone);

        add("tab", Kw::Char, '\t');
        add("line", Kw::Char, QChar::LineSeparator);
        add("emdash", Kw::Char, 0x2014);
        add("endash", Kw::Char, 0x2013);
        add("bullet", Kw::Char, 0x2022);
        add("lquote", Kw::Char, 0x2018);
        add("rquote", Kw::Char, 0x2019);
        add("ldblquote", Kw::Char, 0x201C);
        add("rdblquote", Kw::Char, 0x201D);
        add("emspace", Kw::Char, 0x2003);
        add("enspace", Kw::Char, 0x2002);
        add("qmspace", Kw::Char, 0x2005);
        add("zwj", Kw::Char, 0x200D);
        add("zwnj", Kw::Char, 0x200C);
        add("nestcell", Kw::Char, '\t'); // cells of a table inside a cell stand in one line
        add("nestrow", Kw::Char, QChar::LineSeparator);
        add("u", Kw::Unicode);
        add("uc", Kw::UnicodeSkip);
        add("bin", Kw::Bin);

        add("pngblip", Kw::Blip, Png);
        add("jpegblip", Kw::Blip, Jpeg);
        for (const char *name : {"wmetafile", "emfblip", "macpict", "pmmetafile", "dibitmap", "wbitmap"})
            add(name, Kw::Blip, OtherPicture);
        add("picwgoal", Kw::PicWidthGoal);
        add("pichgoal", Kw::PicHeightGoal);
        add("picscalex", Kw::PicScaleX);
        add("picscaley", Kw::PicScaleY);
        return t;
    }();
    return table;
}

enum class Destination {
    Body,       // text that is shown
    FontTable,  // font names end with ';'
    ColorTable, // colours end with ';'
    Picture,    // hex or \bin picture data
    Shape,      // a drawing object: only its picture and text box are shown
    Skip,       // nothing is shown
};

struct CharProps {
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    int underline = QTextCharFormat::NoUnderline;
    int foreground = -1; // colour table indices; -1 and empty entries are automatic
    int background = -1;
    int verticalAlignment = QTextCharFormat::AlignNormal;

    auto key() const
    {
        return std::tie(font, halfPoints, bold, italic, strike, hidden, underline, foreground, background,
                        verticalAlignment);
    }
    bool operator==(const CharProps &other) const { return key() == other.key(); }
    bool operator!=(const CharProps &other) const { return !(*this == other); }
};

struct ParaProps {
    int alignment = Qt::AlignLeft;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool rightToLeft = false;
    bool inTable = false;
};

struct State {
    Destination dest = Destination::Body;
    CharProps chars;
    ParaProps para;
    int unicodeSkip = 1; // \ucN: the fallback characters that follow each \uN
};

struct Font {
    QString family;
    int charsetCodepage = 0;
    int codepage = 0; // \cpgN, above the character set
};

struct Picture {
    int kind = NoPicture;
    int widthGoal = 0; // twips
    int heightGoal = 0;
    int scaleX = 100; // percent
    int scaleY = 100;
    QByteArray data;
    int nibble = -1; // the first half of a hex byte
};

class Parser {
public:
    Parser(QTextDocument *doc, QByteArrayView data) : doc_(doc), tokens_(data), writer_(doc, rowDefinition_) {}

    void run();

private:
    void openGroup();
    bool closeGroup();
    void word(const Token &t, bool starred);
    void bodyWord(const Keyword &k, const Token &t);
    void symbol(uchar c);
    void byte(uchar b);
    void text(QByteArrayView run);
    void binary(const Token &t);
    void finishDocument();

    QByteArrayView skipFallback(QByteArrayView run);
    void beginRun();
    void appendBytes(QByteArrayView bytes);
    void appendChar(char32_t c);
    void decodeBytes();
    void flushText();

    void finishFontName();
    void finishColor();
    void appendHex(QByteArrayView run);
    void finishPicture(const State &host);
    static QImage decodePicture(const QByteArray &data);

    int fontCodepage(int font) const;
    bool isSymbolFont(int font) const;
    QTextCharFormat charFormat(const CharProps &p);
    QTextBlockFormat blockFormat(const ParaProps &p) const;

    QTextDocument *doc_;
    Tokenizer tokens_;
    RowDefinition rowDefinition_;
    DocumentWriter writer_;
    TextDecoder decoder_;

    State state_;
    std::vector<State> stack_;
    int ignoredDepth_ = 0; // groups beyond kMaxDepth, open now
    bool starred_ = false; // "\*" came; the next word names a destination
    int fallback_ = 0;     // characters still to drop after \uN

    int docCodepage_ = 1252;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    int fontId_ = 0;
    QByteArray fontName_;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;
    bool cellBorder_ = false; // the border words that follow describe a cell's side

    Picture picture_;
    int pictureCount_ = 0;

    // The current run: text of one format, with its last bytes not yet decoded.
    CharProps runChars_;
    bool runInTable_ = false;
    QString runText_;
    QByteArray runBytes_;
    int runCodepage_ = 0;

    CharProps cachedChars_;
    QTextCharFormat cachedFormat_;
    bool cacheValid_ = false;
};

void Parser::run()
{
    for (;;) {
        const Token t = tokens_.next();
        const bool starred = std::exchange(starred_, false);
        switch (t.kind) {
        case Token::End:
            finishDocument();
            return;
        case Token::OpenGroup:
            openGroup();
            break;
        case Token::CloseGroup:
            if (!closeGroup())
                return;
            break;
        case Token::Word:
            word(t, starred);
            break;
        case Token::Symbol:
            symbol(t.ch);
            break;
        case Token::Byte:
            byte(t.ch);
            break;
        case Token::Text:
            text(t.text);
            break;
        }
    }
}

void Parser::openGroup()
{
    fallback_ = 0;
    if (ignoredDepth_ > 0 || stack_.size() >= size_t(kMaxDepth)) {
        ++ignoredDepth_;
        return;
    }
    stack_.push_back(state_);
}

// Returns false when the document's outermost group has closed.
bool Parser::closeGroup()
{
    fallback_ = 0;
    if (ignoredDepth_ > 0) {
        --ignoredDepth_;
        return true;
    }
    if (stack_.size() <= 1) {
        finishDocument(); // what follows the document's group is not part of it
        return false;
    }
    const Destination closing = state_.dest;
    state_ = stack_.back();
    stack_.pop_back();
    if (closing == Destination::FontTable)
        finishFontName(); // the last name of a table may lack its ';'
    if (closing == Destination::Picture && state_.dest != Destination::Picture)
        finishPicture(state_);
    return true;
}

void Parser::word(const Token &t, bool starred)
{
    const Keyword k = keywords().value(QByteArray::fromRawData(t.text.data(), t.text.size()));
    if (k.kind == Kw::Bin) {
        binary(t); // its data must be stepped over in every destination
        return;
    }
    if (ignoredDepth_ > 0)
        return;
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    if (starred && k.kind != Kw::ShapePicture && k.kind != Kw::ShapeInstance) {
        state_.dest = Destination::Skip; // "\*": a destination to pass over unless we know it
        return;
    }
    const Destination dest = state_.dest;
    if (dest == Destination::Skip)
        return;

    switch (k.kind) {
    case Kw::SkipGroup:
        state_.dest = Destination::Skip;
        return;
    case Kw::FontTable:
        state_.dest = dest == Destination::Body ? Destination::FontTable : Destination::Skip;
        return;
    case Kw::ColorTable:
        state_.dest = dest == Destination::Body ? Destination::ColorTable : Destination::Skip;
        colors_.clear();
        cacheValid_ = false;
        return;
    case Kw::Picture:
        if (dest == Destination::Body || dest == Destination::Shape) {
            state_.dest = Destination::Picture;
            picture_ = Picture();
        } else {
            state_.dest = Destination::Skip;
        }
        return;
    case Kw::ShapeInstance:
        state_.dest = dest == Destination::Body ? Destination::Shape : Destination::Skip;
        return;
    case Kw::ShapeText:
        if (dest == Destination::Shape)
            state_.dest = Destination::Body;
        return;
    default:
        break;
    }

    switch (dest) {
    case Destination::Body:
        bodyWord(k, t);
        break;
    case Destination::FontTable:
        if (k.kind == Kw::Font) {
            finishFontName();
            fontId_ = t.param;
            fonts_[fontId_];
        } else if (k.kind == Kw::Charset) {
            fonts_[fontId_].charsetCodepage = codepageForCharset(t.param);
        } else if (k.kind == Kw::FontCodepage) {
            fonts_[fontId_].codepage = std::max(0, t.param);
        } else if (k.kind == Kw::Unicode) {
            fallback_ = state_.unicodeSkip;
        }
        break;
    case Destination::ColorTable:
        if (k.kind == Kw::Red || k.kind == Kw::Green || k.kind == Kw::Blue) {
            const int value = std::clamp(t.param, 0, 255);
            (k.kind == Kw::Red ? red_ : k.kind == Kw::Green ? green_ : blue_) = value;
            colorGiven_ = true;
        }
        break;
    case Destination::Picture:
        switch (k.kind) {
        case Kw::Blip: picture_.kind = k.value; break;
        case Kw::PicWidthGoal: picture_.widthGoal = std::clamp(t.param, 0, kMaxTwips); break;
        case Kw::PicHeightGoal: picture_.heightGoal = std::clamp(t.param, 0, kMaxTwips); break;
        case Kw::PicScaleX: picture_.scaleX = std::clamp(t.param, 1, 1000); break;
        case Kw::PicScaleY: picture_.scaleY = std::clamp(t.param, 1, 1000); break;
        default: break;
        }
        break;
    case Destination::Shape:
    case Destination::Skip:
        break;
    }
}

void Parser::bodyWord(const Keyword &k, const Token &t)
{
    const bool on = !t.hasParam || t.param != 0;
    const int twips = std::clamp(t.param, -kMaxTwips, kMaxTwips);
    CharProps &chars = state_.chars;
    ParaProps &para = state_.para;
    switch (k.kind) {
    case Kw::DocCodepage: docCodepage_ = k.value; break;
    case Kw::AnsiCodepage: if (t.param > 0) docCodepage_ = t.param; break;
    case Kw::DefaultFont:
        defaultFont_ = t.param;
        chars.font = t.param;
        break;
    case Kw::Font: chars.font = t.param; break;

    case Kw::Plain:
        chars = CharProps();
        chars.font = defaultFont_;
        break;
    case Kw::Bold: chars.bold = on; break;
    case Kw::Italic: chars.italic = on; break;
    case Kw::Underline: chars.underline = on ? k.value : int(QTextCharFormat::NoUnderline); break;
    case Kw::Strike: chars.strike = on; break;
    case Kw::Hidden: chars.hidden = on; break;
    case Kw::FontSize:
        // From 2 points: Qt shows super- and subscripts at two thirds of the size,
        // in whole points, and a smaller font would have none.
        chars.halfPoints = t.param > 0 ? std::clamp(t.param, 4, 3276) : kDefaultHalfPoints;
        break;
    case Kw::Foreground: chars.foreground = t.param; break;
    case Kw::Background: chars.background = t.param; break;
    case Kw::VerticalAlign: chars.verticalAlignment = k.value; break;

    case Kw::Pard:
        para = ParaProps();
        cellBorder_ = false;
        break;
    case Kw::Align: para.alignment = k.value; break;
    case Kw::LeftIndent: para.leftIndent = twips; break;
    case Kw::RightIndent: para.rightIndent = twips; break;
    case Kw::FirstIndent: para.firstIndent = twips; break;
    case Kw::SpaceBefore: para.spaceBefore = std::max(0, twips); break;
    case Kw::SpaceAfter: para.spaceAfter = std::max(0, twips); break;
    case Kw::LeftToRight: para.rightToLeft = false; break;
    case Kw::RightToLeft: para.rightToLeft = true; break;
    case Kw::InTable: para.inTable = true; break;
    case Kw::NestLevel: para.inTable = t.param > 0; break;
    case Kw::Par:
        flushText();
        writer_.endParagraph(blockFormat(para), charFormat(chars), para.inTable);
        break;
    case Kw::Cell:
        flushText();
        writer_.endCell(blockFormat(para));
        break;
    case Kw::Row:
        flushText();
        writer_.endRow();
        break;

    case Kw::RowDefaults:
        rowDefinition_ = RowDefinition();
        cellBorder_ = false;
        break;
    case Kw::CellRight:
        if (rowDefinition_.cellRight.size() < size_t(kMaxColumns))
            rowDefinition_.cellRight.push_back(twips);
        break;
    case Kw::RowGap: rowDefinition_.gap = std::max(0, twips); break;
    case Kw::RowLeft: rowDefinition_.left = twips; break;
    case Kw::CellBorder: cellBorder_ = true; break;
    case Kw::BorderStyle: if (cellBorder_) rowDefinition_.borders = true; break;
    case Kw::BorderNone: cellBorder_ = false; break;

    case Kw::Char: appendChar(char32_t(k.value)); break;
    case Kw::Unicode:
        appendChar(char32_t(t.param < 0 ? t.param + 65536 : std::min(t.param, 0xFFFF)));
        fallback_ = state_.unicodeSkip;
        break;
    case Kw::UnicodeSkip: state_.unicodeSkip = std::clamp(t.param, 0, 255); break;
    default: break;
    }
}

void Parser::symbol(uchar c)
{
    if (c == '*') {
        starred_ = true;
        return;
    }
    if (ignoredDepth_ > 0 || c == '\'')
        return; // '\'': a \'h escape cut short
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    const bool literal = c == '\\' || c == '{' || c == '}';
    if (state_.dest == Destination::FontTable && literal) {
        fontName_.append(char(c));
        return;
    }
    if (state_.dest != Destination::Body)
        return;
    switch (c) {
    case '~': appendChar(QChar::Nbsp); break;
    case '-': appendChar(QChar::SoftHyphen); break;
    case '_': appendChar(0x2011); break; // non-breaking hyphen
    default:
        if (literal)
            appendChar(c);
        break; // \: (index entries), \| (formulas) and the rest show nothing
    }
}

void Parser::byte(uchar b)
{
    if (ignoredDepth_ > 0)
        return;
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    const char c = char(b);
    if (state_.dest == Destination::Body)
        appendBytes(QByteArrayView(&c, 1));
    else if (state_.dest == Destination::FontTable)
        fontName_.append(c);
}

void Parser::text(QByteArrayView run)
{
    if (ignoredDepth_ > 0)
        return;
    switch (state_.dest) {
    case Destination::Body:
        appendBytes(skipFallback(run));
        break;
    case Destination::FontTable:
        for (const char c : skipFallback(run)) {
            if (c == ';')
                finishFontName();
            else
                fontName_.append(c);
        }
        break;
    case Destination::ColorTable:
        for (const char c : run) {
            if (c == ';')
                finishColor();
        }
        break;
    case Destination::Picture:
        appendHex(run);
        break;
    case Destination::Shape:
    case Destination::Skip:
        break;
    }
}

void Parser::binary(const Token &t)
{
    const QByteArrayView data = tokens_.takeBinary(t.hasParam ? t.param : 0);
    if (ignoredDepth_ > 0)
        return;
    if (fallback_ > 0) {
        --fallback_;
        return;
    }
    if (state_.dest == Destination::Picture)
        picture_.data.append(data);
}

void Parser::finishDocument()
{
    if (state_.dest == Destination::Picture)
        finishPicture(state_);
    flushText();
    writer_.finish(blockFormat(state_.para));
}

QByteArrayView Parser::skipFallback(QByteArrayView run)
{
    const qsizetype n = std::min<qsizetype>(fallback_, run.size());
    fallback_ -= int(n);
    return run.sliced(n);
}

// Text of a new format, or of a paragraph in or out of a table, starts a new run.
void Parser::beginRun()
{
    const CharProps &chars = state_.chars;
    const bool inTable = state_.para.inTable;
    if (chars != runChars_ || inTable != runInTable_) {
        flushText();
        runChars_ = chars;
        runInTable_ = inTable;
    }
}

void Parser::appendBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty() || state_.chars.hidden)
        return;
    beginRun();
    const int codepage = fontCodepage(state_.chars.font);
    if (codepage != runCodepage_)
        decodeBytes();
    runCodepage_ = codepage;
    runBytes_.append(bytes);
}

void Parser::appendChar(char32_t c)
{
    if (state_.chars.hidden)
        return;
    beginRun();
    decodeBytes();
    // Symbol fonts keep their signs in the private use area U+F020..U+F0FF.
    const int codepage = fontCodepage(state_.chars.font);
    if (c >= 0xF020 && c <= 0xF0FF && (codepage == kSymbolCodepage || codepage == kWingdingsCodepage)) {
        c = codepage == kSymbolCodepage ? symbolChar(uchar(c)) : wingdingsChar(uchar(c));
        if (c == 0)
            return;
    }
    runText_.append(QChar(char16_t(c)));
}

void Parser::decodeBytes()
{
    if (runBytes_.isEmpty())
        return;
    runText_ += decoder_.decode(runBytes_, runCodepage_);
    runBytes_.clear();
}

void Parser::flushText()
{
    decodeBytes();
    if (runText_.isEmpty())
        return;
    const QString text = cleanText(runText_);
    runText_.clear();
    if (!text.isEmpty())
        writer_.insertText(text, charFormat(runChars_), runInTable_);
}

// Windows names the code-page variants of its fonts "Arial Cyr", "Times New Roman
// CE" and so on and maps them to the font itself; so do we.
QString fontFamily(QString name)
{
    name = name.trimmed();
    for (const char *suffix : {" Cyr", " CE", " Greek", " Tur", " Baltic"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            name.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    return name;
}

void Parser::finishFontName()
{
    if (fontName_.isEmpty())
        return;
    Font &font = fonts_[fontId_];
    const int codepage = font.codepage > 0 ? font.codepage
                         : font.charsetCodepage == kSymbolCodepage || font.charsetCodepage == 0
                             ? docCodepage_
                             : font.charsetCodepage;
    font.family = fontFamily(decoder_.decode(fontName_, codepage));
    fontName_.clear();
    cacheValid_ = false;
}

void Parser::finishColor()
{
    colors_.append(colorGiven_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colorGiven_ = false;
    cacheValid_ = false;
}

void Parser::appendHex(QByteArrayView run)
{
    for (const char c : run) {
        const int value = hexValue(c);
        if (value < 0)
            continue;
        if (picture_.nibble < 0) {
            picture_.nibble = value;
        } else {
            picture_.data.append(char(picture_.nibble * 16 + value));
            picture_.nibble = -1;
        }
    }
}

// Shows a PNG or JPEG picture at its place; metafiles and device-dependent
// bitmaps are passed over.
void Parser::finishPicture(const State &host)
{
    const Picture picture = std::exchange(picture_, Picture());
    if ((picture.kind != Png && picture.kind != Jpeg) || host.chars.hidden)
        return;
    const QImage image = decodePicture(picture.data);
    if (image.isNull())
        return;
    const QString name = QStringLiteral("rtf-picture:%1").arg(++pictureCount_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    const double width = picture.widthGoal > 0 ? twipsToPixels(picture.widthGoal) : image.width();
    const double height = picture.heightGoal > 0 ? twipsToPixels(picture.heightGoal) : image.height();
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(std::clamp(width * picture.scaleX / 100.0, 1.0, double(kMaxPictureSide)));
    format.setHeight(std::clamp(height * picture.scaleY / 100.0, 1.0, double(kMaxPictureSide)));
    flushText();
    writer_.insertImage(format, host.para.inTable);
}

QImage Parser::decodePicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer); // by content: writers do mislabel their pictures
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return QImage();
    // JPEG goes through libjpeg, as every JPEG picture of the programs does.
    if (data.startsWith("\xFF\xD8")) {
        const QImage jpeg = decodeJpeg(data);
        if (!jpeg.isNull())
            return jpeg;
    }
    return reader.read();
}

int Parser::fontCodepage(int font) const
{
    const auto found = fonts_.find(font);
    if (found == fonts_.end())
        return docCodepage_;
    const Font &f = found->second;
    if (f.codepage > 0)
        return f.codepage;
    if (f.charsetCodepage == kSymbolCodepage && f.family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive))
        return kWingdingsCodepage;
    return f.charsetCodepage != 0 ? f.charsetCodepage : docCodepage_;
}

bool Parser::isSymbolFont(int font) const
{
    const int codepage = fontCodepage(font);
    return codepage == kSymbolCodepage || codepage == kWingdingsCodepage;
}

QTextCharFormat Parser::charFormat(const CharProps &p)
{
    if (cacheValid_ && p == cachedChars_)
        return cachedFormat_;
    QTextCharFormat f;
    const auto font = fonts_.find(p.font);
    // Text of a symbol font has been turned into Unicode; it shows in the
    // surrounding face.
    if (font != fonts_.end() && !font->second.family.isEmpty() && !isSymbolFont(p.font))
        f.setFontFamilies({font->second.family});
    f.setFontPointSize(p.halfPoints / 2.0);
    f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(p.italic);
    f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline));
    f.setFontStrikeOut(p.strike);
    f.setVerticalAlignment(QTextCharFormat::VerticalAlignment(p.verticalAlignment));
    if (p.foreground >= 0 && p.foreground < colors_.size() && colors_[p.foreground].isValid())
        f.setForeground(colors_[p.foreground]);
    if (p.background >= 0 && p.background < colors_.size() && colors_[p.background].isValid())
        f.setBackground(colors_[p.background]);
    cachedChars_ = p;
    cachedFormat_ = f;
    cacheValid_ = true;
    return f;
}

QTextBlockFormat Parser::blockFormat(const ParaProps &p) const
{
    QTextBlockFormat f;
    f.setAlignment(Qt::Alignment(p.alignment));
    f.setLeftMargin(twipsToPixels(p.leftIndent));
    f.setRightMargin(twipsToPixels(p.rightIndent));
    f.setTextIndent(twipsToPixels(p.firstIndent));
    f.setTopMargin(twipsToPixels(p.spaceBefore));
    f.setBottomMargin(twipsToPixels(p.spaceAfter));
    if (p.rightToLeft)
        f.setLayoutDirection(Qt::RightToLeft);
    return f;
}

// Data that is not RTF: the rich-edit box shows it as text, here UTF-8 when it
// reads as such and code page 1251 (the lab machines' own) otherwise.
void readPlainText(QTextDocument *doc, const QByteArray &data)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = TextDecoder().decode(data, 1251);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QTextCursor cursor(doc);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(cleanText(lines[i]));
    }
}

bool isRtf(const QByteArray &data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

} // namespace

void readRtf(QTextDocument *doc, const QByteArray &data)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    {
        QTextCursor batch(doc); // one edit block: the layout runs once, at its end
        batch.beginEditBlock();
        if (isRtf(data))
            Parser(doc, data).run();
        else
            readPlainText(doc, data);
        batch.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

void loadRtfFile(QTextDocument *doc, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError::cannotOpen(path);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError::cannotOpen(path);
    readRtf(doc, data);
}

} // namespace toolkit
