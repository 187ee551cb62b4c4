// libFuzzer target for the RTF reader: any bytes must load without a crash, a
// hang or a sanitizer report, and the document built must lay out; a document
// beyond the reader's bounds is refused.
//
// Its seeds (seeds/, remade by make_seeds.py) are tables heavy in cells;
// documents at and past the reader's bounds (paragraphs, cells, a paragraph's
// length, format changes, fonts, a character's parts); the shapes that cost
// most within them (words that fill a paragraph, lone surrogates, tabs, large
// fonts, a document taller than Qt lays out unpaged, long runs of spaces, a
// picture at the pixel budget); deep nesting and many pictures. The test run
// gives them with -seed_inputs under a memory limit. Longer by hand:
//
//   build/fuzz/toolkit/fuzz_rtf -max_total_time=600 -rss_limit_mb=2048 corpus/ toolkit/fuzz/seeds/ toolkit/tests/data/rtf/
#include "toolkit/rtfreader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSizeF>
#include <QtGlobal>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

// fontconfig keeps its caches, which Qt's font database fills, to the end of
// the process; they are not leaks of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Character formats ask for fonts, and layout needs them: a GUI application
    // on the offscreen platform gives both without a display. It is never
    // destroyed: at exit Qt's thread storage goes first, and the application's
    // destructor would then crash.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
    // Broken pictures make the image decoders complain on every run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    try {
        toolkit::readRtf(&doc, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const toolkit::ERtfBoundError &) {
        return 0; // refused before the document was touched
    }
    // At a box's width, on the pages the reader chose: pages of no height
    // (setTextWidth's) would hang Qt's layout of a tall document.
    doc.setPageSize(QSizeF(600, doc.pageSize().height()));
    (void)doc.size(); // lays the document out
    (void)doc.toPlainText();
    return 0;
}
