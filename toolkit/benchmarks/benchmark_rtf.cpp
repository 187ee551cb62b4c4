// Loading the instructions: documents of 2 MB at the reader's bounds, each
// against a 2 MB "1.rtf" of plain short paragraphs (the floor) measured in the
// same run: a table-heavy document written the way Word writes tables (every
// row with its cell definitions, every cell its own paragraph), and the worst
// shapes of text that the bounds let through (paragraphs as long as allowed,
// words that fill them, also in the largest letters, format changes, fonts,
// accented letters, lone surrogates, tabs, a document taller than Qt lays out
// unpaged); and one paragraph as long as allowed against plain paragraphs of
// its size. Each load is what the student waits for: the reader, then the
// instructions box laid out whole at the bench's size and painted once.
#include "besttime.h"
#include "toolkit/richedit.h"
#include "toolkit/rtf/bounds.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using toolkit::rtf::kMaxFonts;
using toolkit::rtf::kMaxFormatChanges;
using toolkit::rtf::kMaxParagraphLength;

constexpr qsizetype kSize = 2 * 1000 * 1000;

// Cyrillic text as a Word document stores it: code page 1251 in \'hh escapes.
QByteArray cyrillic(const char *utf8)
{
    QByteArray out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else
            out += "\\'" + QByteArray::number(0xC0 + (u - 0x410), 16);
    }
    return out;
}

const QByteArray kHead = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}}"
                         "\\viewkind4\\uc1 ";

const char kSentenceUtf8[] = "Коэффициент усиления операционного усилителя измеряют при замкнутых ключах S2 - S7; "
                             "показания вольтметров записывают в таблицу, а затем вычисляют K как отношение "
                             "выходного напряжения к входному. ";
const QByteArray kSentence = cyrillic(kSentenceUtf8);
const char kLatinSentence[] = "The gain of the amplifier is measured with the switches S2 to S7 closed. ";

QByteArray plainParagraph()
{
    return "\\pard\\plain\\qj\\fi709{\\f0\\fs24 " + kSentence + kSentence + "}\\par\r\n";
}

// Plain paragraphs until the document has size bytes.
QByteArray plainUpTo(QByteArray doc, qsizetype size)
{
    while (doc.size() < size)
        doc += plainParagraph();
    return doc + "}";
}

QByteArray tableDocument()
{
    const int columns = 4;
    QByteArray definition = "\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 \\trbrdrl\\brdrs\\brdrw10 "
                            "\\trbrdrb\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 ";
    for (int c = 1; c <= columns; ++c)
        definition += "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs\\brdrw10 "
                      "\\clbrdrr\\brdrs\\brdrw10 \\cltxlrtb\\clftsWidth3\\clwWidth2400 \\cellx"
                      + QByteArray::number(c * 2400);
    const QByteArray texts[columns] = {cyrillic("Коэффициент усиления K"), cyrillic("Напряжение смещения, мВ"),
                                       cyrillic("R1 = 10 кОм, R2 = 100 кОм"), cyrillic("Измерено при S2 - S7 вкл.")};
    QByteArray doc = kHead;
    for (int row = 0; doc.size() < kSize; ++row) {
        doc += definition + "\\pard\\plain\\intbl\\ql ";
        for (const QByteArray &text : texts)
            doc += "{\\f0\\fs20 " + text + " " + QByteArray::number(row) + "\\cell}";
        doc += "{" + definition + "\\row}\r\n";
    }
    return doc + "}";
}

// Paragraphs made by paragraph() until the document has kSize bytes.
QByteArray paragraphs(const std::function<QByteArray()> &paragraph)
{
    QByteArray doc = kHead;
    while (doc.size() < kSize)
        doc += paragraph() + "\\par\r\n";
    return doc + "}";
}

// A paragraph of kMaxParagraphLength characters: the sentence again and again.
QByteArray longParagraph()
{
    const QString sentence = QString::fromUtf8(kSentenceUtf8);
    QString text;
    while (text.size() < kMaxParagraphLength)
        text += sentence;
    text.truncate(kMaxParagraphLength);
    return cyrillic(text.toUtf8().constData());
}

QByteArray formatChanges()
{
    QByteArray doc = kHead;
    for (qint64 changes = 0; changes + 2 <= kMaxFormatChanges; changes += 2) {
        doc += "{\\b x}y ";
        if (changes % 2000 == 1998)
            doc += "\\par\r\n";
    }
    return plainUpTo(doc, kSize);
}

QByteArray fonts()
{
    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1251\\uc1{\\fonttbl";
    for (int f = 0; f < kMaxFonts; ++f)
        doc += "{\\f" + QByteArray::number(f) + "\\fswiss\\fcharset204 Face " + QByteArray::number(f) + ";}";
    doc += "}";
    for (int p = 0; doc.size() < kSize; ++p)
        doc += "\\pard\\f" + QByteArray::number(p % kMaxFonts) + "\\fs24 " + kSentence + kSentence + "\\par\r\n";
    return doc + "}";
}

// One paragraph as long as allowed, and plain paragraphs of its size.
QByteArray oneLongParagraph()
{
    return kHead + longParagraph() + "\\par}";
}

QByteArray plainOfSize(qsizetype size)
{
    return plainUpTo(kHead, size - 1);
}

// The best of a few loads into one box, each replacing the document that the
// one before left, as the reload after a passed test does.
double loadMs(const QString &path, int runs)
{
    toolkit::TRichEdit edit;
    edit.resize(565, 495);
    edit.show();
    return labtest::bestOf(runs, [&] {
        edit.loadFromFile(path);
        // The scroll bar needs the whole document laid out; the bounding box
        // of its last block asks for that, then the box is painted once.
        QTextDocument *doc = edit.document();
        (void)doc->documentLayout()->blockBoundingRect(doc->lastBlock());
        (void)edit.viewport()->grab();
    });
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Shape {
    const char *name;
    QByteArray bytes;
    bool latin; // against the floor of Latin text, else of Cyrillic
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Cyrillic text takes four bytes a letter in \'hh escapes, Latin text one:
    // a document of Latin text has four times the letters of one of Cyrillic
    // text of its size, so each shape is set against plain text in its script.
    const QByteArray cyrillicPlain = plainUpTo(kHead, kSize);
    const QByteArray latinPlain = paragraphs([] { return QByteArray(kLatinSentence).repeated(3); });
    const QString cyrillicPath = dir.filePath(QStringLiteral("cyrillic.rtf"));
    const QString latinPath = dir.filePath(QStringLiteral("latin.rtf"));
    if (!write(cyrillicPath, cyrillicPlain) || !write(latinPath, latinPlain))
        return 1;

    const Shape shapes[] = {
        {"table-heavy", tableDocument(), false},
        {"paragraphs of 10000 characters", paragraphs(longParagraph), false},
        {"words of 10000 letters", paragraphs([] { return QByteArray("\\'e6").repeated(kMaxParagraphLength); }), false},
        {"words of 10000 letters", paragraphs([] { return QByteArray(kMaxParagraphLength, 'x'); }), true},
        // The largest letters shown, a few to the line: each line costs.
        {"words of 10000 letters in 144 points",
         paragraphs([] { return "\\fs288 " + QByteArray(kMaxParagraphLength, 'x'); }), true},
        {"format changes at the bound", formatChanges(), false},
        {"fonts at the bound", fonts(), false},
        {"letters of 32 parts", paragraphs([] { return ("a" + QByteArray("\\u769?").repeated(31) + " ").repeated(300); }),
         false},
        {"lone surrogates", paragraphs([] { return QByteArray("\\u-10179?").repeated(kMaxParagraphLength); }), false},
        {"tabs", paragraphs([] { return QByteArray("\\tab").repeated(kMaxParagraphLength); }), false},
        // 4200 paragraphs with 22 inches of space before each: 9 million pixels.
        {"taller than Qt's unpaged layout", plainUpTo(kHead + QByteArray("\\sb31680 W\\par ").repeated(4200), kSize),
         false},
    };

    const double cyrillicFloor = loadMs(cyrillicPath, 5);
    const double latinFloor = loadMs(latinPath, 5);
    std::printf("%-50s %8lld bytes: %8.1f ms (floor)\n", "plain text, Cyrillic", qlonglong(cyrillicPlain.size()),
                cyrillicFloor);
    std::printf("%-50s %8lld bytes: %8.1f ms (floor)\n", "plain text, Latin", qlonglong(latinPlain.size()), latinFloor);
    bool ok = true;
    int n = 0;
    for (const Shape &shape : shapes) {
        const QString path = dir.filePath(QStringLiteral("shape%1.rtf").arg(++n));
        ok = write(path, shape.bytes) && ok;
        const double ms = loadMs(path, 5);
        const double floor = shape.latin ? latinFloor : cyrillicFloor;
        std::printf("%-50s %8lld bytes: %8.1f ms, %5.2fx plain %s text (goal: at most 3x)\n",
                    (QByteArray(shape.name) + (shape.latin ? ", Latin" : ", Cyrillic")).constData(),
                    qlonglong(shape.bytes.size()), ms, ms / floor, shape.latin ? "Latin" : "Cyrillic");
    }

    const QByteArray one = oneLongParagraph();
    const QByteArray same = plainOfSize(one.size());
    const QString onePath = dir.filePath(QStringLiteral("one.rtf"));
    const QString samePath = dir.filePath(QStringLiteral("same.rtf"));
    if (!write(onePath, one) || !write(samePath, same))
        return 1;
    const double sameMs = loadMs(samePath, 20);
    const double oneMs = loadMs(onePath, 20);
    std::printf("%-50s %8lld bytes: %8.1f ms (floor)\n", "plain text, Cyrillic", qlonglong(same.size()), sameMs);
    std::printf("%-50s %8lld bytes: %8.1f ms, %5.2fx plain Cyrillic text (goal: at most 3x)\n",
                "one paragraph of 10000 characters", qlonglong(one.size()), oneMs, oneMs / sameMs);
    return ok ? 0 : 1;
}
