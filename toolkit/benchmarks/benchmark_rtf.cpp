// Loading the instructions: a 2 MB table-heavy "1.rtf" written the way Word
// writes tables (every row with its cell definitions, every cell its own
// paragraph) against a 2 MB "1.rtf" of plain paragraphs, the floor, in the
// same run. Each load is what the student waits for: the reader, then the
// instructions box laid out at the bench's size and painted once.
#include "besttime.h"
#include "toolkit/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>

namespace {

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

QByteArray tableDocument(int *cells)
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
    *cells = 0;
    for (int row = 0; doc.size() < kSize; ++row) {
        doc += definition + "\\pard\\plain\\intbl\\ql ";
        for (const QByteArray &text : texts) {
            doc += "{\\f0\\fs20 " + text + " " + QByteArray::number(row) + "\\cell}";
            ++*cells;
        }
        doc += "{" + definition + "\\row}\r\n";
    }
    return doc + "}";
}

QByteArray plainDocument(int *paragraphs)
{
    const QByteArray text = cyrillic("Коэффициент усиления операционного усилителя измеряют при замкнутых "
                                     "ключах S2 - S7; показания вольтметров записывают в таблицу, а затем "
                                     "вычисляют K как отношение выходного напряжения к входному. ");
    QByteArray doc = kHead;
    *paragraphs = 0;
    while (doc.size() < kSize) {
        doc += "\\pard\\plain\\qj\\fi709{\\f0\\fs24 " + text + text + "}\\par\r\n";
        ++*paragraphs;
    }
    return doc + "}";
}

// The best of a few loads into one box, each replacing the document that the
// one before left, as the reload after a passed test does.
double loadMs(const QString &path)
{
    toolkit::TRichEdit edit;
    edit.resize(565, 495);
    edit.show();
    return labtest::bestOf(5, [&] {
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    int cells = 0;
    int paragraphs = 0;
    const QByteArray table = tableDocument(&cells);
    const QByteArray plain = plainDocument(&paragraphs);
    const QString tablePath = dir.filePath(QStringLiteral("table.rtf"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.rtf"));
    if (!dir.isValid() || !write(tablePath, table) || !write(plainPath, plain))
        return 1;

    const double floor = loadMs(plainPath);
    const double tables = loadMs(tablePath);
    std::printf("plain text, %lld bytes, %d paragraphs (floor): %8.1f ms\n", qlonglong(plain.size()), paragraphs, floor);
    std::printf("table-heavy, %lld bytes, %d cells:             %8.1f ms\n", qlonglong(table.size()), cells, tables);
    std::printf("table-heavy / plain text: %.2fx (goal: at most 3x)\n", tables / floor);
    return 0;
}
