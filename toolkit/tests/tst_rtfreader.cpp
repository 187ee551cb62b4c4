// Tests of the RTF reader: what each feature of the format becomes in the
// document, documents as common writers produce them, loading from files and
// its errors, and malformed data.
#include "toolkit/errors.h"
#include "toolkit/rtfreader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <sys/stat.h>

#include <initializer_list>
#include <memory>
#include <utility>

using toolkit::readRtf;

namespace {

// Expected texts are written as UTF-8 literals, and this turns them into QString.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The document's text, one line a block (table cells are blocks too), with the
// characters that toPlainText() would change (no-break spaces, line separators)
// left as they are.
QString textOf(const QTextDocument &doc)
{
    // Walks every block of the document, table cells included, so a table at the very start shows
    // up as an empty first line from the root frame's own block ahead of it.
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QLatin1Char('\n'));
}

// Only tables that are direct children of the root frame are found; a table nested in a cell is
// not counted.
QList<QTextTable *> tablesOf(const QTextDocument &doc)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    return tables;
}

// Goes from the cell's first block to its last and joins their texts with newlines, so a cell of
// two paragraphs reads "one\ntwo".
QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QStringList lines;
    for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
        lines << b.text();
        if (b == cell.lastCursorPosition().block())
            break;
    }
    return lines.join(QLatin1Char('\n'));
}

// Each picture is one fragment whose character format is an image format, so this yields one entry
// for each picture shown.
QList<QTextImageFormat> imagesOf(const QTextDocument &doc)
{
    QList<QTextImageFormat> images;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                images << format.toImageFormat();
        }
    }
    return images;
}

using Expectations = QVariantMap;

// Turns a list of name and value pairs into the map that features() checks one key at a time.
Expectations expect(std::initializer_list<std::pair<const char *, QVariant>> items)
{
    Expectations map;
    for (const auto &item : items)
        map.insert(QString::fromLatin1(item.first), item.second);
    return map;
}

// A solid-colour image of the given size, saved in the given format. The result is empty if saving
// fails.
QByteArray pictureData(const char *format, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Hex picture data in lines of 64 characters, as writers break it.
QByteArray hexLines(const QByteArray &bytes)
{
    // Lowercase hex, with a CRLF after every 64 characters. For example 100 bytes give 200 hex
    // characters on four lines of 64, 64, 64 and 8.
    const QByteArray hex = bytes.toHex();
    QByteArray out;
    for (qsizetype i = 0; i < hex.size(); i += 64)
        out += hex.mid(i, 64) + "\r\n";
    return out;
}

// Fonts 0 to 3 carry charsets 0, 0, 204 and 2. Font 2's face name has a suffix that the reader is
// expected to drop, and font 3 uses the symbol charset.
const QByteArray kFonts = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
                          "{\\f2\\fswiss\\fcharset204 Arial Cyr;}{\\f3\\froman\\fcharset2 Symbol;}}";
// The empty first entry is colour 0, the automatic colour; entries 1 and 2 are red and blue.
const QByteArray kColors = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void features_data();
    void features();
    void tables_data();
    void tables();
    void pictures_data();
    void pictures();
    void builtInCodePages_data();
    void builtInCodePages();
    void commonWriters_data();
    void commonWriters();
    void readingReplacesContent();
    void loadErrors_data();
    void loadErrors();
    void malformed_data();
    void malformed();
    void hostileDocuments_data();
    void hostileDocuments();

private:
    // Each test gets a fresh temporary folder made current, so the relative names used by the
    // tests resolve inside it.
    std::unique_ptr<QTemporaryDir> folder_;
    QString previousFolder_;
};

void TestRtfReader::init()
{
    previousFolder_ = QDir::currentPath();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    QVERIFY(QDir::setCurrent(folder_->path()));
}

void TestRtfReader::cleanup()
{
    // The old working folder is restored before the temporary one is deleted, so the process is
    // not left sitting in a removed folder.
    QDir::setCurrent(previousFolder_);
    folder_.reset();
}

void TestRtfReader::features_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<Expectations>("expected");

    // The shared header sets code page 1252 and font 0 as the default, and loads the font and
    // colour tables; row() adds the closing brace.
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0" + kFonts + kColors;
    const auto row = [&](const char *name, const QByteArray &body, const QString &text, int position,
                         const Expectations &expected) {
        QTest::newRow(name) << head + body + "}" << text << position << expected;
    };

    // Character formatting, checked at the character at position.
    row("bold", "plain \\b bold\\b0  again", u("plain bold again"), 6, expect({{"bold", true}}));
    // Position 1 is the y that follows \b0.
    row("bold off with 0", "\\b x\\b0 y", u("xy"), 1, expect({{"bold", false}}));
    // When the group closes, bold ends and the size falls back to the default of 12 points.
    row("bold ends with its group", "{\\b x}y", u("xy"), 1, expect({{"bold", false}, {"pointSize", 12.0}}));
    row("italic", "a\\i b", u("ab"), 1, expect({{"italic", true}, {"bold", false}}));
    row("underline", "\\ul u\\ulnone n", u("un"), 0, expect({{"underline", int(QTextCharFormat::SingleUnderline)}}));
    row("underline off by ulnone", "\\ul u\\ulnone n", u("un"), 1, expect({{"underline", int(QTextCharFormat::NoUnderline)}}));
    row("underline off with 0", "\\ul u\\ul0 n", u("un"), 1, expect({{"underline", int(QTextCharFormat::NoUnderline)}}));
    row("dotted underline", "\\uld d", u("d"), 0, expect({{"underline", int(QTextCharFormat::DotLine)}}));
    row("strike", "\\strike s\\strike0 n", u("sn"), 0, expect({{"strike", true}}));
    row("strike off", "\\strike s\\strike0 n", u("sn"), 1, expect({{"strike", false}}));
    // \fs counts half points, so 28 gives 14 points.
    row("size in half points", "\\fs28 big", u("big"), 0, expect({{"pointSize", 14.0}}));
    row("default size", "x", u("x"), 0, expect({{"pointSize", 12.0}}));
    // 400 half points would be 200 points, which is capped at 144.
    row("sizes past 144 points show at 144", "\\fs400 x", u("x"), 0, expect({{"pointSize", 144.0}}));
    row("font face", "a\\f1 b", u("ab"), 1, expect({{"family", u("Times New Roman")}}));
    row("default font", "a", u("a"), 0, expect({{"family", u("Arial")}}));
    // Font 2's face name loses its suffix and reads plain "Arial".
    row("code-page suffix of a face dropped", "\\f2 a", u("a"), 0, expect({{"family", u("Arial")}}));
    row("plain resets characters", "\\b\\i\\fs40\\f1 a\\plain b", u("ab"), 1,
        expect({{"bold", false}, {"italic", false}, {"pointSize", 12.0}, {"family", u("Arial")}}));
    row("foreground colour", "a\\cf2 b", u("ab"), 1, expect({{"foreground", QColor(0, 0, 255)}}));
    // \cf0 picks the automatic colour, so no foreground is set, and features() reads that as an
    // invalid QColor.
    row("automatic colour", "\\cf2 a\\cf0 b", u("ab"), 1, expect({{"foreground", QColor()}}));
    row("background colour", "\\cb1 a", u("a"), 0, expect({{"background", QColor(255, 0, 0)}}));
    // \highlight uses the colour table too and sets the background; index 2 is blue.
    row("highlight", "\\highlight2 a", u("a"), 0, expect({{"background", QColor(0, 0, 255)}}));
    row("superscript", "10\\super 5", u("105"), 2, expect({{"valign", int(QTextCharFormat::AlignSuperScript)}}));
    row("subscript ended", "R\\sub 1\\nosupersub x", u("R1x"), 2, expect({{"valign", int(QTextCharFormat::AlignNormal)}}));

    // Paragraph formatting, checked on the block of the character at position.
    row("centred", "\\qc c\\par", u("c"), 0, expect({{"alignment", int(Qt::AlignHCenter)}}));
    row("right", "\\qr r", u("r"), 0, expect({{"alignment", int(Qt::AlignRight)}}));
    row("justified", "\\qj j", u("j"), 0, expect({{"alignment", int(Qt::AlignJustify)}}));
    // An alignment given at the end of a paragraph still applies to the whole of it.
    row("alignment set late in the paragraph", "late\\qc\\par", u("late"), 0, expect({{"alignment", int(Qt::AlignHCenter)}}));
    // In "a\nb", position 2 is b, in the paragraph after \pard, where alignment and indent are
    // back to their defaults.
    row("pard resets the paragraph", "\\qc\\li720 a\\par\\pard b", u("a\nb"), 2,
        expect({{"alignment", int(Qt::AlignLeft)}, {"leftMargin", 0.0}}));
    // Twips become units at 15 to one: 720 gives 48, 360 gives 24, -360 gives -24, 120 gives 8 and
    // 240 gives 16.
    row("indents and spacing in twips", "\\li720\\ri360\\fi-360\\sb120\\sa240 x", u("x"), 0,
        expect({{"leftMargin", 48.0}, {"rightMargin", 24.0}, {"textIndent", -24.0}, {"topMargin", 8.0}, {"bottomMargin", 16.0}}));
    // Paragraph properties set inside a group end with the group, as character properties do.
    row("paragraph state restored at }", "{\\qc a\\par}b", u("a\nb"), 2, expect({{"alignment", int(Qt::AlignLeft)}}));

    // Text and breaks.
    row("paragraphs", "one\\par two", u("one\ntwo"), 0, {});
    // A \par at the very end leaves no empty last block, while two in a row in the middle keep an
    // empty paragraph.
    row("closing par leaves no empty line", "one\\par two\\par", u("one\ntwo"), 0, {});
    row("empty paragraph kept", "one\\par\\par two", u("one\n\ntwo"), 0, {});
    // Raw CR and LF in the file are not text, so "on\r\ne" joins into "one".
    row("line ends in the file are not text", "on\r\ne\\par\r\ntwo", u("one\ntwo"), 0, {});
    row("backslash before a line end is a paragraph", "a\\\nb", u("a\nb"), 0, {});
    // \line becomes U+2028, which textOf keeps as it is.
    row("line break and tab", "a\\line b\\tab c", u("a\u2028b\tc"), 0, {});
    row("page and section breaks", "a\\page b\\sect c", u("a\nb\nc"), 0, {});
    // \~, \- and \_ become a no-break space, a soft hyphen and a non-breaking hyphen, and the
    // escaped braces and backslash stay literal.
    row("control symbols", "\\~\\-\\_\\{\\}\\\\", u("\u00a0\u00ad\u2011{}\\"), 0, {});
    row("named characters", "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote",
        u("\u2014\u2013\u2022\u2018\u2019\u201c\u201d"), 0, {});
    // Text under \v is dropped, not hidden in the document.
    row("hidden text", "{\\v secret}shown", u("shown"), 0, {});
    row("field shows its result", "{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt link}}", u("link"), 0, {});
    // The info, style sheet, header, footnote and unknown starred groups are all skipped with
    // their contents.
    row("header, info, styles and unknown starred groups",
        "{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header head\\par}{\\*\\unknownthing junk}{\\footnote note}text",
        u("text"), 0, {});
    row("unknown control words ignored", "\\lang1049\\widctlpar\\nosuchword12 a", u("a"), 0, {});
    // The text of a list item's number stays in the document, its symbol-font character mapped to
    // the Unicode bullet.
    row("list text shown", "{\\listtext\\f3\\'b7\\tab}item", u("\u2022\titem"), 0, {});

    // Code pages and Unicode.
    row("escapes in a charset 0 font read as 1252", "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", u("\u00cf\u00f0\u00e8\u00e2\u00e5\u00f2"), 0, {});
    // This row is built by hand because it needs its own header, with code page 1251 and no font
    // table.
    QTest::newRow("ansicpg1251 escapes")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\'b9\\'b8}") << u("Привет №ё") << 0
        << Expectations();
    // The font's charset 204 overrides the document's 1252 for text in that font.
    row("fcharset204 under ansicpg1252", "\\f2 \\'c4\\'e0", u("Да"), 0, expect({{"family", u("Arial")}}));
    row("unicode with fallback", "\\u1055?\\u1088?", u("Пр"), 0, {});
    row("unicode fallback of an escape", "\\u1055\\'cf x", u("П x"), 0, {});
    row("uc2 skips two", "\\uc2\\u1055\\'cf\\'cf!", u("П!"), 0, {});
    row("uc0 skips nothing", "\\uc0\\u1055 !", u("П!"), 0, {});
    row("uc restored at }", "{\\uc0\\u1055}\\u1088?", u("Пр"), 0, {});
    // A negative parameter has 65536 added: -21504 + 65536 = 44032, which is U+AC00.
    row("negative unicode wraps", "\\u-21504?", u("가"), 0, {});
    // -10179 and -8704 give 0xD83D and 0xDE00, a high and a low surrogate that join into U+1F600.
    row("surrogate pair", "\\u-10179?\\u-8704?", u("\U0001f600"), 0, {});
    // Symbol-font letters map to Greek ones, W to Ω and m to μ. Position 7 is the Ω, and its
    // family is empty, so the symbol face is not applied.
    row("symbol font letters", "R = 10 {\\f3 W}, {\\f3 m}A", u("R = 10 Ω, μA"), 7, expect({{"family", QString()}}));
    // -4009 gives 0xF057, a private-use code in a symbol font; it maps like the letter W, and its
    // fallback escape is skipped.
    row("symbol font private use", "{\\f3\\u-4009\\'57}", u("Ω"), 0, {});
    // Code page 1253 goes through the system's decoder.
    QTest::newRow("ansicpg1253 through the system decoder")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}") << u("αβ") << 0 << Expectations();
    // For code page 932, two escapes together make one character.
    QTest::newRow("double-byte code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}") << u("あい") << 0 << Expectations();
    // Without a font table or \ansicpg, formatting still applies.
    QTest::newRow("no font table") << QByteArray("{\\rtf1 \\b x}") << u("x") << 0 << expect({{"bold", true}});

    // What the layout cannot show differently, kept short: a run of spaces
    // past 2000 (no wider than its line either way), and a word with no place
    // to break, which gets a zero-width space after every 200 characters.
    QTest::newRow("5000 spaces in a row keep 2000")
        << "{\\rtf1 a" + QByteArray(5000, ' ') + "b}" << u("a") + QString(2000, QLatin1Char(' ')) + u("b") << 0
        << Expectations();
    // Zero-width spaces go in after every 200 letters, counted across the change of format: 200 x,
    // a break, 100 x and 100 y, a break, then 50 y. Index 400 is the hundredth y, which is bold.
    QTest::newRow("a word of 450 letters, in two formats")
        << "{\\rtf1 " + QByteArray(300, 'x') + "{\\b " + QByteArray(150, 'y') + "} z}"
        << QString(200, QLatin1Char('x')) + QChar(0x200B) + QString(100, QLatin1Char('x')) + QString(100, QLatin1Char('y'))
               + QChar(0x200B) + QString(50, QLatin1Char('y')) + u(" z")
        << 400 << expect({{"bold", true}});
    // Spaces give the layout places to break, so no zero-width space is added.
    QTest::newRow("no break put into a long line of words")
        << "{\\rtf1 " + QByteArray("word ").repeated(100) + "}" << QString::fromLatin1(QByteArray("word ").repeated(100))
        << 0 << Expectations();
}

// Reads the RTF, compares the text, then checks each expected property of the character at
// position and of its block.
void TestRtfReader::features()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(Expectations, expected);

    QTextDocument doc;
    readRtf(&doc, rtf);
    QCOMPARE(textOf(doc), text);

    QTextCursor cursor(&doc);
    cursor.setPosition(position + 1); // the format of the character before the cursor
    const QTextCharFormat chars = cursor.charFormat();
    const QTextBlockFormat block = cursor.blockFormat();
    // Each key picks one getter, and an unknown key fails the test so that a typing slip in a row
    // cannot pass silently.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &want = it.value();
        QVariant got;
        if (key == u("bold"))
            got = chars.fontWeight() == QFont::Bold;
        else if (key == u("italic"))
            got = chars.fontItalic();
        else if (key == u("underline"))
            got = int(chars.underlineStyle());
        else if (key == u("strike"))
            got = chars.fontStrikeOut();
        else if (key == u("pointSize"))
            got = chars.fontPointSize();
        else if (key == u("family"))
            got = chars.fontFamilies().toStringList().value(0);
        else if (key == u("foreground"))
            got = chars.hasProperty(QTextFormat::ForegroundBrush) ? chars.foreground().color() : QColor();
        else if (key == u("background"))
            got = chars.hasProperty(QTextFormat::BackgroundBrush) ? chars.background().color() : QColor();
        else if (key == u("valign"))
            got = int(chars.verticalAlignment());
        else if (key == u("alignment"))
            got = int(block.alignment());
        else if (key == u("leftMargin"))
            got = block.leftMargin();
        else if (key == u("rightMargin"))
            got = block.rightMargin();
        else if (key == u("textIndent"))
            got = block.textIndent();
        else if (key == u("topMargin"))
            got = block.topMargin();
        else if (key == u("bottomMargin"))
            got = block.bottomMargin();
        else
            QFAIL(qPrintable(u("unknown expectation ") + key));
        // Values are compared as QVariant, and the failure message shows both values for that key.
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("%1: got %2, expected %3").arg(key, got.toString(), want.toString())));
    }
}

void TestRtfReader::tables_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("cells"); // row by row
    QTest::addColumn<QString>("text");

    // A two-cell row definition with borders, whose right edges lie at 1392 and 2892 twips.
    const QByteArray bordered = "\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 \\cellx1392"
                                "\\clbrdrt\\brdrs\\brdrw10 \\cellx2892";
    QTest::newRow("two rows defined before their cells")
        << "{\\rtf1 before\\par " + bordered + "\\pard\\intbl a\\cell b\\cell\\row " + bordered
               + "\\pard\\intbl c\\cell d\\cell\\row\\pard after\\par}"
        << 2 << 2 << QStringList{u("a"), u("b"), u("c"), u("d")} << u("before\na\nb\nc\nd\nafter");
    // Rows without their own \trowd reuse the last definition. The document starts with the table,
    // so the text begins with an empty block.
    QTest::newRow("three rows, then text")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\intbl b\\cell\\row\\intbl c\\cell\\row\\pard d}")
        << 3 << 1 << QStringList{u("a"), u("b"), u("c")} << u("\na\nb\nc\nd");
    // A definition that comes after its cells still shapes the row; the text ends with an empty
    // block after the table.
    QTest::newRow("row defined at its end")
        << QByteArray("{\\rtf1\\pard\\intbl a\\cell b\\cell\\trowd\\cellx1000\\cellx2000\\row}") << 1 << 2
        << QStringList{u("a"), u("b")} << u("\na\nb\n");
    // A definition of four cells gives four columns, even though the cells left empty add only
    // blank lines.
    QTest::newRow("empty cells and a definition wider than the row")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\cellx3000\\cellx4000\\pard\\intbl\\cell x\\cell\\cell\\row}")
        << 1 << 4 << QStringList{QString(), u("x"), QString(), QString()} << u("\n\nx\n\n\n");
    // Cells beyond the definition add columns, three here against one defined.
    QTest::newRow("more cells than defined")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell b\\cell c\\cell\\row}") << 1 << 3
        << QStringList{u("a"), u("b"), u("c")} << u("\na\nb\nc\n");
    QTest::newRow("paragraphs in a cell")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\par two\\cell three\\par\\cell\\row}")
        << 1 << 2 << QStringList{u("one\ntwo"), u("three")} << u("\none\ntwo\nthree\n");
    // Cells held in groups, with the row definition repeated inside a group just before \row,
    // still make one row of two cells.
    QTest::newRow("Word 2000 cells in groups, definition repeated before row")
        << "{\\rtf1 x\\par " + bordered + "\\pard\\plain\\intbl{\\b a\\cell}{b\\cell}\\pard\\plain\\intbl{" + bordered
               + "\\row}\\pard y}"
        << 1 << 2 << QStringList{u("a"), u("b")} << u("x\na\nb\ny");

    // Cells past the 63rd run into the last one.
    QStringList wide;
    // 62 cells of one x each; the 63rd holds the other 138 letters, since cells past the limit run
    // into it with no separator.
    for (int c = 0; c < 62; ++c)
        wide << u("x");
    wide << QString(200 - 62, QLatin1Char('x'));
    QTest::newRow("more cells than a row can have")
        << "{\\rtf1\\trowd" + QByteArray("\\cellx1").repeated(500) + "\\intbl " + QByteArray("x\\cell ").repeated(200)
               + "\\row}"
        << 1 << 63 << wide << u("\n") + wide.join(QLatin1Char('\n')) + u("\n");
}

// Every row here must give exactly one table; its cells are then compared row by row, and so is
// the whole text.
void TestRtfReader::tables()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QStringList, cells);
    QFETCH(QString, text);

    QTextDocument doc;
    readRtf(&doc, rtf);
    const QList<QTextTable *> tables = tablesOf(doc);
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables.first();
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    QStringList got;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            got << cellText(table, r, c);
    }
    QCOMPARE(got, cells);
    QCOMPARE(textOf(doc), text);
}

void TestRtfReader::pictures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("shown");  // QSizeF() for no picture
    QTest::addColumn<QSize>("pixels");

    const QByteArray png = pictureData("PNG", QSize(40, 20));
    const QByteArray jpeg = pictureData("JPEG", QSize(30, 10));
    const QString withPicture = u("a\ufffcb");
    // The goal size in twips sets the shown size, 1500x750 / 15 = 100x50, while the stored image
    // keeps its 40x20 pixels.
    QTest::newRow("png at its goal size")
        << "{\\rtf1 a{\\pict\\picw1058\\pich529\\picwgoal1500\\pichgoal750\\pngblip\r\n" + hexLines(png) + "}b}"
        << withPicture << QSizeF(100, 50) << QSize(40, 20);
    // With no goal size, the picture is shown at its pixel size.
    QTest::newRow("png at its own size") << "{\\rtf1 a{\\pict\\pngblip " + hexLines(png) + "}b}" << withPicture
                                         << QSizeF(40, 20) << QSize(40, 20);
    // The scale percentages apply to the goal size: 100 x 50% = 50 wide and 50 x 200% = 100 high.
    QTest::newRow("png scaled")
        << "{\\rtf1 a{\\pict\\picscalex50\\picscaley200\\picwgoal1500\\pichgoal750\\pngblip " + hexLines(png) + "}b}"
        << withPicture << QSizeF(50, 100) << QSize(40, 20);
    // 900x300 twips / 15 = 60x20.
    QTest::newRow("jpeg") << "{\\rtf1 a{\\pict\\jpegblip\\picwgoal900\\pichgoal300 " + hexLines(jpeg) + "}b}"
                          << withPicture << QSizeF(60, 20) << QSize(30, 10);
    // \bin is followed by raw bytes of the given count instead of hex.
    QTest::newRow("png as binary data")
        << "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}b}" << withPicture
        << QSizeF(40, 20) << QSize(40, 20);
    // The shppict picture is used and its nonshppict twin is skipped; the goal 600x300 gives
    // 40x20.
    QTest::newRow("Word's picture with its metafile twin")
        << "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}\\picwgoal600\\pichgoal300"
           "\\pngblip{\\*\\blipuid 0123456789abcdef}"
               + hexLines(png) + "}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal600\\pichgoal300 0100090000}}b}"
        << withPicture << QSizeF(40, 20) << QSize(40, 20);
    // The twin's goal width of 15 would show it 1 unit wide, so the 40x20 shown proves that the
    // twin was skipped.
    QTest::newRow("the twin of a picture is not shown")
        << "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip " + hexLines(png) + "}}{\\nonshppict{\\pict\\pngblip\\picwgoal15 "
               + hexLines(png) + "}}b}"
        << withPicture << QSizeF(40, 20) << QSize(40, 20);
    // The picture held in a shape's properties is shown; the shape's result picture is not added
    // as a second one.
    QTest::newRow("floating picture of a shape")
        << "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn pib}{\\sv{\\pict\\pngblip " + hexLines(png)
               + "}}}}{\\shprslt{\\pict\\wmetafile8 0100}}}b}"
        << withPicture << QSizeF(40, 20) << QSize(40, 20);
    // Metafiles are not shown at all, leaving no placeholder in the text.
    QTest::newRow("wmf passed over") << QByteArray("{\\rtf1 a{\\pict\\wmetafile8\\picw100\\pich100 010009000003}b}")
                                     << u("ab") << QSizeF() << QSize();
    QTest::newRow("emf passed over") << QByteArray("{\\rtf1 a{\\pict\\emfblip 0100000058}b}") << u("ab") << QSizeF()
                                     << QSize();
    // Data that does not decode gives no picture and no placeholder.
    QTest::newRow("png cut short") << "{\\rtf1 a{\\pict\\pngblip " + png.left(40).toHex() + "}b}" << u("ab")
                                   << QSizeF() << QSize();
    QTest::newRow("picture in hidden text") << "{\\rtf1 a{\\v{\\pict\\pngblip " + png.toHex() + "}}b}" << u("ab")
                                            << QSizeF() << QSize();
}

// An invalid shown size means no picture is expected. Otherwise the one picture's shown size and
// the pixel size of its stored resource are both checked.
void TestRtfReader::pictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QSizeF, shown);
    QFETCH(QSize, pixels);

    QTextDocument doc;
    readRtf(&doc, rtf);
    QCOMPARE(textOf(doc), text);
    const QList<QTextImageFormat> images = imagesOf(doc);
    if (!shown.isValid()) {
        QVERIFY(images.isEmpty());
        return;
    }
    QCOMPARE(images.size(), 1);
    QCOMPARE(QSizeF(images[0].width(), images[0].height()), shown);
    // The image format's name is the key under which the reader stored the decoded image.
    const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name()));
    QCOMPARE(resource.value<QImage>().size(), pixels);
}

// The built-in tables agree with the system's decoder on every byte.
void TestRtfReader::builtInCodePages_data()
{
    QTest::addColumn<int>("codepage");
    QTest::newRow("1251") << 1251;
    QTest::newRow("1252") << 1252;
}

// Builds an RTF of every defined high byte of the code page and compares the reader's text with
// the system decoder's.
void TestRtfReader::builtInCodePages()
{
    QFETCH(int, codepage);
    // Where this Qt has no decoder for the code page, there is nothing to compare against and the
    // test is skipped.
    QStringDecoder system(("windows-" + QByteArray::number(codepage)).constData());
    if (!system.isValid())
        QSKIP("this Qt has no decoder for the code page");
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(codepage) + " ";
    QByteArray bytes;
    // Bytes 0xA0 to 0xFF all go in.
    for (int b = 0xA0; b <= 0xFF; ++b) // the C1 range 0x80..0x9F is checked below, apart
        bytes += char(b);
    // A byte in 0x80 to 0x9F is kept only if the system decodes it to one character at U+00A0 or
    // above.
    for (int b = 0x80; b < 0xA0; ++b) {
        const QString one = system.decode(QByteArray(1, char(b)));
        if (one.size() == 1 && one.at(0).unicode() >= 0xA0)
            bytes += char(b); // defined bytes only; undefined ones are control codes
    }
    // Each byte becomes a \' escape; all of them are 0x80 or more, so number() always gives two
    // hex digits.
    for (const char c : std::as_const(bytes))
        rtf += "\\'" + QByteArray::number(uchar(c), 16);
    rtf += "}";

    QTextDocument doc;
    readRtf(&doc, rtf);
    const QString expected = system.decode(bytes);
    // Checking one character for each byte first means a failure below comes from a wrong mapping,
    // not from a length mismatch.
    QCOMPARE(expected.size(), bytes.size());
    QCOMPARE(textOf(doc), expected);
}

// Each row names a sample file in data/rtf, with its text and the number of tables and pictures it
// should give.
void TestRtfReader::commonWriters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("images");

    QTest::newRow("WordPad, Russian system")
        << u("wordpad.rtf")
        << u("Методические указания\n"
             "Коэффициент усиления K измеряют при R1 = 10 Ω.\n"
             "•\tВключите питание\n"
             "•\tСнимите показания\n"
             "Version 2")
        << 0 << 0;
    QTest::newRow("Word 2003")
        << u("word2003.rtf")
        << u("Параметры ОУ\n"
             "Входное сопротивление Rвх > 1 МΩ\u00a0— см. сайт.\n"
             "•\tСоберите схему\n"
             "Параметр\nЗначение\nK\n105\n"
             "\ufffc\n"
             "Конец.")
        << 1 << 1;
}

void TestRtfReader::commonWriters()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(int, tables);
    QFETCH(int, images);

    // QFINDTESTDATA gives an empty path when the file is not found.
    const QString path = QFINDTESTDATA(u("data/rtf/") + file);
    QVERIFY(!path.isEmpty());
    QTextDocument doc;
    toolkit::loadRtfFile(&doc, path);
    QCOMPARE(textOf(doc), text);
    QCOMPARE(tablesOf(doc).size(), tables);
    QCOMPARE(imagesOf(doc).size(), images);
    if (file == u("wordpad.rtf")) {
        QTextCursor cursor(&doc);
        // Position 1 reads the format of the first character, inside the centred bold 14-point
        // heading.
        cursor.setPosition(1);
        QCOMPARE(cursor.blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(cursor.charFormat().fontPointSize(), 14.0);
        QCOMPARE(cursor.charFormat().fontFamilies().toStringList(), QStringList{u("Calibri")});
        const QTextBlock bullet = doc.findBlockByNumber(2);
        QCOMPARE(bullet.blockFormat().leftMargin(), 48.0);
        QCOMPARE(bullet.blockFormat().textIndent(), -24.0);
        // Position + 3 gives the format of the block's third character, the first letter after the
        // bullet and the tab.
        cursor.setPosition(bullet.position() + 3);
        QCOMPARE(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    } else {
        QTextTable *table = tablesOf(doc).first();
        // The table must keep a border of 1 and a first column fixed at 200, and the picture a
        // width of 8.
        QCOMPARE(table->format().border(), 1.0);
        QCOMPARE(table->format().columnWidthConstraints().value(0), QTextLength(QTextLength::FixedLength, 200));
        QCOMPARE(imagesOf(doc).first().width(), 8.0);
    }
}

// Loading a file into a document that already holds text and a picture must replace both. It must
// also leave no undo step and no modified flag.
void TestRtfReader::readingReplacesContent()
{
    QFile file(u("1.rtf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi\\ansicpg1251 \\'cd\\'ee\\'e2\\'fb\\'e9}");
    file.close();

    QTextDocument doc;
    readRtf(&doc, "{\\rtf1 old\\par {\\pict\\pngblip " + pictureData("PNG", QSize(2, 2)).toHex() + "}}");
    QCOMPARE(imagesOf(doc).size(), 1);
    toolkit::loadRtfFile(&doc, QDir::current().filePath(u("1.rtf")));
    QCOMPARE(textOf(doc), u("Новый"));
    QVERIFY(imagesOf(doc).isEmpty());
    // The first picture's resource, stored under this name, must be gone after the new load.
    QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl(u("rtf-picture:1"))).isValid());
    QVERIFY(!doc.isUndoAvailable());
    QVERIFY(!doc.isModified());
}

void TestRtfReader::loadErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << u("1.rtf");
    QTest::newRow("missing folder") << u("docs/1.rtf");
    QTest::newRow("a folder") << u("folder.rtf");
    QTest::newRow("unreadable file") << u("locked.rtf");
}

void TestRtfReader::loadErrors()
{
    QFETCH(QString, name);
    // The folder and the locked file are made for every row, whichever row runs.
    QVERIFY(QDir().mkdir(u("folder.rtf")));
    QFile locked(u("locked.rtf"));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("{\\rtf1 locked}");
    locked.close();
    // With every permission cleared, opening should fail, but a user such as root may still read
    // the file, so that row is skipped.
    QVERIFY(locked.setPermissions(QFileDevice::Permissions()));
    if (name == u("locked.rtf") && locked.open(QIODevice::ReadOnly))
        QSKIP("the file system lets this user read a file without permissions");

    const QString path = QDir::current().filePath(name);
    // A document holding "kept" shows that a failed load leaves the content alone.
    QTextDocument doc(u("kept"));
    try {
        toolkit::loadRtfFile(&doc, path);
        QFAIL("no error raised");
    } catch (const toolkit::EFOpenError &e) {
        QCOMPARE(e.message(), u("Cannot open file ") + path);
    }
    QCOMPARE(doc.toPlainText(), u("kept"));
}

void TestRtfReader::malformed_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // An empty input gives an empty document rather than an error.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only the opening") << QByteArray("{\\rtf") << QString();
    QTest::newRow("unclosed groups") << QByteArray("{\\rtf1 abc {\\b def") << u("abc def");
    // Anything after the outer group closes is ignored.
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 abc}} def}") << u("abc");
    QTest::newRow("truncated hex escape") << QByteArray("{\\rtf1 a\\'e") << u("a");
    // A \' without hex digits is dropped, and the letters after it stay as text.
    QTest::newRow("bad hex escape") << QByteArray("{\\rtf1 a\\'zzb}") << u("azzb");
    QTest::newRow("truncated picture") << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0") << u("a");
    QTest::newRow("lone backslash at the end") << QByteArray("{\\rtf1 a\\") << u("a");
    // At 100000 levels the inner x is dropped, but both sides of the nesting are read, which gives
    // "ab".
    QTest::newRow("deep nesting") << "{\\rtf1 a" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "b}"
                                  << u("ab");
    QTest::newRow("deep nesting never closed") << "{\\rtf1 a" + QByteArray(100000, '{') + "x" << u("a");
    // A \bin count larger than the data swallows everything after it, so only "a" remains.
    QTest::newRow("huge bin") << QByteArray("{\\rtf1 a{\\bin2000000000 xyz}b}") << u("a");
    // A negative count is ignored, and reading goes on.
    QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << u("ab");
    QTest::newRow("huge parameters")
        << QByteArray("{\\rtf1\\uc2147483647\\uc1\\fs99999999999999\\li-99999999999 a\\u99999999?b\\cellx99999999999}")
        << u("ab");
    QTest::newRow("frame and object marks in text") << QByteArray("{\\rtf1 a\\u-560?\\u-559?\\u-4?\\'00\\u0?b}")
                                                    << u("ab");
    // A high surrogate with no low one becomes U+FFFD.
    QTest::newRow("lone surrogate") << QByteArray("{\\rtf1 a\\u-10179?b}") << u("a\ufffdb");
    // Input that does not start as RTF is read as plain text; CRLF makes one line break, and bytes
    // that are not UTF-8 go through a single-byte code page.
    QTest::newRow("not rtf: plain text") << QByteArray("line one\r\n\xcf\xf0\xe8\xe2\xe5\xf2") << u("line one\nПривет");
    QTest::newRow("not rtf: utf-8 text") << QByteArray("\xd0\x9f\xd1\x80\xd0\xb8") << u("При");
}

// Only the text is compared here; the point is that bad input gives this text instead of a crash
// or an error.
void TestRtfReader::malformed()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);

    QTextDocument doc;
    readRtf(&doc, rtf);
    QCOMPARE(textOf(doc), text);
}

// Files that would hold the window or exhaust memory are refused with the
// file's path and the bound they pass, and leave the document as it was; what
// stays within the bounds loads, cut to the bounds that the reader keeps.
void TestRtfReader::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind"); // how 1.rtf is made: "file", "fifo", "link to" a path
    QTest::addColumn<QString>("error"); // after "Cannot open file <path>"; empty: loaded
    QTest::addColumn<int>("blocks");    // of the loaded document
    QTest::addColumn<int>("columns");   // of its one table, 0 for none; -n: n tables of 63
    QTest::addColumn<int>("images");

    const QString notRegular = u(": it is not a regular file");
    const QString tooLarge = u(": it is larger than 16 MiB, the most that instructions may have");
    const QString paragraphs = u(": it has more than 100000 paragraphs and line breaks, the most that instructions may have");
    const QString cells = u(": its tables have more than 20000 cells, the most that instructions may have");
    // One row of 20 cells, each holding "ab".
    const QByteArray row20 = "\\trowd" + QByteArray("\\cellx100").repeated(20) + "\\intbl " + QByteArray("ab\\cell ").repeated(20) + "\\row\n";
    const QByteArray tinyPng = pictureData("PNG", QSize(1, 1)).toHex();

    // No content is written here: mkfifo makes the file, and loading must refuse it without
    // blocking on the open.
    QTest::newRow("a FIFO") << QByteArray() << u("fifo") << notRegular << 0 << 0 << 0;
    // The link is followed, and its target, a device, is not a regular file.
    QTest::newRow("a link to a device") << QByteArray() << u("link to /dev/zero") << notRegular << 0 << 0 << 0;
    QTest::newRow("a link to a regular file") << QByteArray("{\\rtf1 linked}") << u("link to target.rtf") << QString()
                                              << 1 << 0 << 0;
    // The 7 bytes of "{\rtf1 ", the spaces and "a}" add up to 16 MiB + 1 here and to exactly 16
    // MiB in the next row.
    QTest::newRow("larger than 16 MiB")
        << "{\\rtf1 " + QByteArray(16 * 1024 * 1024 - 8, ' ') + "a}" << u("file") << tooLarge << 0 << 0 << 0;
    QTest::newRow("16 MiB") << "{\\rtf1 " + QByteArray(16 * 1024 * 1024 - 9, ' ') + "a}" << u("file") << QString() << 1
                            << 0 << 0;
    // 100001 paragraphs go over the limit; 100000 load as 100000 blocks, since the final \par adds
    // none.
    QTest::newRow("100001 paragraphs") << "{\\rtf1 " + QByteArray("a\\par ").repeated(100001) + "}" << u("file")
                                       << paragraphs << 0 << 0 << 0;
    QTest::newRow("100000 paragraphs") << "{\\rtf1 " + QByteArray("a\\par ").repeated(100000) + "}" << u("file")
                                       << QString() << 100000 << 0 << 0;
    // Line breaks count against the same limit as paragraphs, and so do line ends in plain text.
    QTest::newRow("100001 line breaks in one paragraph")
        << "{\\rtf1 " + QByteArray("a\\line ").repeated(100001) + "}" << u("file") << paragraphs << 0 << 0 << 0;
    QTest::newRow("plain text of 100001 line ends") << QByteArray("a\n").repeated(100001) << u("file") << paragraphs << 0
                                                << 0 << 0;
    // 1001 rows of 20 give 20020 cells, over the limit; 999 rows give 19980, and the blocks are
    // the cells plus one before and one after the table.
    QTest::newRow("20020 cells") << "{\\rtf1 " + row20.repeated(1001) + "}" << u("file") << cells << 0 << 0 << 0;
    QTest::newRow("19980 cells") << "{\\rtf1 " + row20.repeated(999) + "}" << u("file") << QString() << 19980 + 2 << 20
                                 << 0;
    // Cells count as rows times the table's 63 columns: 321 rows x 63 = 20223, over 20000,
    // although only 383 cells are written.
    QTest::newRow("a wide row, then rows of one cell")
        << "{\\rtf1\\trowd" + QByteArray("\\cellx1").repeated(63) + "\\intbl " + QByteArray("x\\cell ").repeated(63)
               + "\\row" + QByteArray("\\trowd\\cellx1\\intbl x\\cell\\row").repeated(320) + "}"
        << u("file") << cells << 0 << 0 << 0;
    // The 6000 cells shrink to 63 columns, so 63 cell blocks plus the two around the table give
    // 65.
    QTest::newRow("a row of 6000 cells") << "{\\rtf1\\trowd" + QByteArray("\\cellx100").repeated(6000) + "\\intbl "
                                                + QByteArray("x\\cell ").repeated(6000) + "\\row}"
                                         << u("file") << QString() << 63 + 2 << 63 << 0;
    // Each cell mark outside a table paragraph starts a table of the row's 63
    // columns: past 20000 cells the marks add none.
    QTest::newRow("cell marks outside table paragraphs")
        << "{\\rtf1\\trowd" + QByteArray("\\cellx100").repeated(63) + QByteArray("x\\cell ").repeated(6000) + "}"
        << u("file") << QString() << -1 << -317 << 0;
    // Deep nesting is read through without an error, leaving one block of "ab".
    QTest::newRow("groups nested 100000 deep")
        << "{\\rtf1 a" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "b}" << u("file") << QString() << 1
        << 0 << 0;
    // Pictures past the 1000th are dropped without an error.
    QTest::newRow("1001 pictures") << "{\\rtf1 " + ("{\\pict\\pngblip " + tinyPng + "}").repeated(1001) + "}"
                                   << u("file") << QString() << 1 << 0 << 1000;

    // One paragraph that held the window for minutes, in the shapes it came in.
    const QString paragraph = u(": it has a paragraph of more than 10000 characters, the most that instructions may have");
    // A million x in one paragraph passes the 10000-character limit, even though each sits in its
    // own group.
    QTest::newRow("a paragraph of a million tiny groups")
        << "{\\rtf1 " + QByteArray("{\\b x}").repeated(1000000) + "}" << u("file") << paragraph << 0 << 0 << 0;
    // Each lone surrogate becomes a U+FFFD and counts as a character, a million of them; 10000
    // stays within the limit.
    QTest::newRow("a paragraph of a million lone surrogates")
        << "{\\rtf1 " + QByteArray("\\u-10179?").repeated(1000000) + "}" << u("file") << paragraph << 0 << 0 << 0;
    // 16 MiB / 5 = 3355443 repetitions, 16777215 bytes on one line; this is under the size limit
    // but not under the paragraph limit.
    QTest::newRow("plain text of one line of 16 MiB")
        << QByteArray("word ").repeated(16 * 1024 * 1024 / 5) << u("file") << paragraph << 0 << 0 << 0;
    QTest::newRow("10000 lone surrogates") << "{\\rtf1 " + QByteArray("\\u-10179?").repeated(10000) + "}" << u("file")
                                           << QString() << 1 << 0 << 0;
}

void TestRtfReader::hostileDocuments()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(int, blocks);
    QFETCH(int, columns);
    QFETCH(int, images);

    const QString path = QDir::current().filePath(u("1.rtf"));
    // Succeeds only if the file opens and every byte is written.
    const auto writeFile = [](const QString &name, const QByteArray &bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (kind == u("file")) {
        QVERIFY(writeFile(path, content));
    } else if (kind == u("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // The text after "link to " names the target; a relative target is written first, while an
        // absolute one such as /dev/zero is used as it is.
        const QString target = kind.mid(int(qstrlen("link to ")));
        if (!target.startsWith(QLatin1Char('/')))
            QVERIFY(writeFile(target, content));
        QVERIFY(QFile::link(target, path));
    }

    QTextDocument doc(u("kept"));
    try {
        toolkit::loadRtfFile(&doc, path);
        // A row that expects an error fails if the load returns normally.
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const toolkit::EFOpenError &e) {
        // A refusal gives the path and the limit it passed, and leaves "kept" in place.
        QCOMPARE(e.message(), u("Cannot open file ") + path + error);
        QCOMPARE(doc.toPlainText(), u("kept"));
        return;
    }
    // A negative block count skips this check, as in the row of loose cell marks, where 317 tables
    // of 63 (19971 cells) fit under 20000 and a 318th (20034) would not.
    if (blocks >= 0)
        QCOMPARE(doc.blockCount(), blocks);
    const QList<QTextTable *> tables = tablesOf(doc);
    // A positive columns value means one table with that many columns; a negative one means that
    // many tables of 63 columns; zero means none.
    QCOMPARE(tables.size(), columns > 0 ? 1 : -columns);
    for (QTextTable *table : tables)
        QCOMPARE(table->columns(), columns > 0 ? columns : 63);
    QCOMPARE(imagesOf(doc).size(), images);
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
