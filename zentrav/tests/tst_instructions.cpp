// The instructions on the bench against the reader's bounds on their text: the
// teacher's new "1.rtf", reloaded after a passed test, is refused with the
// error box just past each bound, and the document shown before stays; at the
// bound it loads, and the student sees its first line on opening it.
#include "shownlines.h"
#include "testpagefixture.h"

#include "toolkit/outlookbar.h"
#include "toolkit/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

using namespace pagetest;

namespace {

const QString kPassed = u("Правильных ответов - 10");
const QString kShownBefore = u("Instructions, first edition");

const QString kParagraph = u(": it has a paragraph of more than 10000 characters, the most that instructions may have");
const QString kFormats = u(": its text changes its format more than 40000 times, the most that instructions may have");
const QString kFonts = u(": it uses more than 500 fonts (faces, sizes and styles), the most that instructions may have");
const QString kCharacter =
    u(": it has a character built of more than 32 parts (a letter and its accents), the most that instructions may have");

const QByteArray kHead = "{\\rtf1\\ansi\\ansicpg1251 ";

// n words of five characters: "word " n times.
QByteArray words(int n)
{
    return QByteArray("word ").repeated(n);
}

// pairs of runs, bold "x" and plain "y ": two changes of format each, in
// paragraphs of 2000 runs.
QByteArray formatChanges(int pairs)
{
    QByteArray out = kHead;
    for (int i = 0; i < pairs; ++i) {
        out += "{\\b x}y ";
        if (i % 1000 == 999)
            out += "\\par ";
    }
    return out + "}";
}

// The words "face0 face1 ..." of the fonts' document.
QByteArray fontWords(int faces)
{
    QByteArray text;
    for (int f = 0; f < faces; ++f)
        text += "face" + QByteArray::number(f) + " ";
    return text;
}

// Those words, each in a face of its own from the font table.
QByteArray fonts(int faces)
{
    QByteArray table = "{\\fonttbl";
    QByteArray text;
    for (int f = 0; f < faces; ++f) {
        table += "{\\f" + QByteArray::number(f) + "\\fswiss Face " + QByteArray::number(f) + ";}";
        text += "\\f" + QByteArray::number(f) + " face" + QByteArray::number(f) + " ";
    }
    return kHead + table + "}" + text + "}";
}

// A letter "a" with accents, after a word.
QByteArray accented(int accents)
{
    return kHead + "Accents a" + QByteArray("\\u769?").repeated(accents) + "\\par}";
}

QString firstLine(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

class TestInstructions : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPage> page;

    // Passes the test with "1.rtf" replaced by content while the student
    // answers, so that the reload after the pass reads it.
    void passWith(const QByteArray &content)
    {
        page->open();
        page->startTest();
        QCOMPARE(page->RichEdit1()->text(), kShownBefore);
        page->writeFile("1.rtf", content);
        for (int n = 1; n <= 10; ++n)
            page->ok(); // the one answer ticked, dxf1, is right in both files
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
    }

    // Opens "Методические указания" and checks that the document's start is
    // what the box shows at its top.
    void checkStartShown(const QString &first)
    {
        QVERIFY(QTest::qWaitForWindowExposed(page->form.get()));
        toolkit::TRichEdit *edit = page->RichEdit1();
        auto *bar = page->find<toolkit::TdxfOutlookBar>("dxfOutlookBar1");
        QTest::mouseClick(bar->headerOf(page->find<toolkit::TdxfOutlookGroup>("OutlookGroup2")), Qt::LeftButton);
        QTRY_VERIFY(edit->isVisible());
        QTRY_COMPARE(edit->verticalScrollBar()->value(), 0);
        QCOMPARE(edit->document()->firstBlock().text(), first);
        const QRect start = edit->cursorRect(QTextCursor(edit->document()));
        QVERIFY(edit->viewport()->rect().contains(start));
        QVERIFY(start.top() < 20);
        const int dark = labtest::darkPixelsAtTop(edit->viewport()->grab().toImage(), 40);
        QVERIFY2(dark > 50, qPrintable(QStringLiteral("%1 dark pixels at the top").arg(dark)));
    }

public:
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void init() { page = std::make_unique<TestPage>(); }
    void cleanup() { page.reset(); }

    void bounds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error"); // after "Cannot open file <path>"; empty: loaded
        QTest::addColumn<QString>("first"); // the first paragraph of the loaded document

        QTest::newRow("a paragraph of 10000 characters") << kHead + words(2000) + "\\par}" << QString()
                                                         << firstLine(words(2000));
        QTest::newRow("a paragraph of 10001 characters") << kHead + words(2000) + "x\\par}" << kParagraph << QString();
        // Shown with a place to break, a zero-width space, after every 200 letters.
        QTest::newRow("a word of 10000 letters") << kHead + QByteArray(10000, 'x') + "}" << QString()
                                                 << (QString(200, QLatin1Char('x')) + QChar(0x200B)).repeated(49)
                + QString(200, QLatin1Char('x'));
        QTest::newRow("a word of 10001 letters") << kHead + QByteArray(10001, 'x') + "}" << kParagraph << QString();
        QTest::newRow("plain text, a line of 10001 characters") << words(2000) + "x\r\nnext\r\n" << kParagraph
                                                                << QString();
        QTest::newRow("a table cell of 10001 characters")
            << kHead + "\\trowd\\cellx2000\\intbl " + words(2000) + "x\\cell\\row}" << kParagraph << QString();
        // Past a row's 63 columns the text of further cells runs into the last.
        QTest::newRow("a row of 5100 cells, 10076 characters in its last")
            << kHead + "\\trowd" + QByteArray("\\cellx100").repeated(63) + "\\intbl " + QByteArray("xx\\cell ").repeated(5100)
                   + "\\row}"
            << kParagraph << QString();
        QTest::newRow("40000 changes of format") << formatChanges(20000) << QString()
                                                 << firstLine(QByteArray("xy ").repeated(1000));
        QTest::newRow("40001 changes of format") << formatChanges(20000).chopped(1) + "{\\b x}}" << kFormats
                                                 << QString();
        QTest::newRow("500 fonts") << fonts(500) << QString() << firstLine(fontWords(500));
        QTest::newRow("501 fonts") << fonts(501) << kFonts << QString();
        QTest::newRow("a letter of 32 parts") << accented(31) << QString()
                                              << u("Accents a") + QString(31, QChar(0x301));
        QTest::newRow("a letter of 33 parts") << accented(32) << kCharacter << QString();
    }

    void bounds()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QString, first);

        passWith(content);
        const QString path = page->folder.file(QStringLiteral("1.rtf"));
        if (!error.isEmpty()) {
            QCOMPARE(page->dialogs.texts(), (QStringList{kPassed, u("Cannot open file ") + path + error + u(".")}));
            QCOMPARE(page->RichEdit1()->text(), kShownBefore);
            return;
        }
        QCOMPARE(page->dialogs.texts(), QStringList{kPassed});
        checkStartShown(first);
    }

    // Qt lays a text box's document out only up to 8,388,607 pixels and then
    // loops for ever; the instructions box lays out a taller one whole.
    void tallerThanQtsUnpagedLayout()
    {
        // Each paragraph with 22 inches (2112 pixels) of space before it.
        passWith(kHead + "Tall\\par " + QByteArray("\\sb31680 W\\par ").repeated(4200) + "}");
        QCOMPARE(page->dialogs.texts(), QStringList{kPassed});
        checkStartShown(u("Tall"));
        QTextDocument *doc = page->RichEdit1()->document();
        QCOMPARE(doc->pageSize().height(), toolkit::kLayoutPageHeight);
        QVERIFY(doc->documentLayout()->blockBoundingRect(doc->lastBlock()).bottom() > 8388607);
        QTRY_VERIFY(page->RichEdit1()->verticalScrollBar()->maximum() > 8388607 - 1000);
    }
};

QTEST_MAIN(TestInstructions)
#include "tst_instructions.moc"
