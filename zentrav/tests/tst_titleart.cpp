// The title page's artwork as the student sees it: no decorative line (a
// board trace, the waves behind the title) runs through one of its words.
//
// Around each text line of the picture, the pixels away from the letters are
// compared with the median of their neighbourhood: the smooth sky and its dots
// stay close to it, while a line drawn through the words leaves a long thin
// run of pixels that stand out.
#include "toolkit/jpeg.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

int grey(QRgb c)
{
    return qGray(c);
}

// The largest 8-connected run of pixels in rect that differ from their 9 x 9
// median by more than 10 grey levels, not counting the letters (grey above
// 100) and the 2 pixels around them, where their edges fade into the sky.
int largestStrayRun(const QImage &image, const QRect &rect)
{
    const int w = rect.width(), h = rect.height();
    std::vector<int> g(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g[y * w + x] = grey(image.pixel(rect.x() + x, rect.y() + y));
    std::vector<char> nearLetter(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (g[y * w + x] > 100)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            nearLetter[(y + dy) * w + x + dx] = 1;
    std::vector<char> stray(w * h, 0);
    std::vector<int> around;
    for (int y = 4; y < h - 4; ++y) {
        for (int x = 4; x < w - 4; ++x) {
            if (nearLetter[y * w + x])
                continue;
            around.clear();
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    around.push_back(g[(y + dy) * w + x + dx]);
            std::nth_element(around.begin(), around.begin() + 40, around.end());
            stray[y * w + x] = std::abs(g[y * w + x] - around[40]) > 10;
        }
    }
    int largest = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!stray[start])
            continue;
        int size = 0;
        stack = {start};
        stray[start] = 0;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            const int x = at % w, y = at / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && stray[(y + dy) * w + x + dx]) {
                        stray[(y + dy) * w + x + dx] = 0;
                        stack.push_back((y + dy) * w + x + dx);
                    }
        }
        largest = std::max(largest, size);
    }
    return largest;
}

} // namespace

class TestTitleArt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(art); }

    void noLineRunsThroughAWord_data()
    {
        // Where the picture's texts lie, with a margin.
        QTest::addColumn<QRect>("words");
        QTest::newRow("Лабораторная работа") << QRect(240, 42, 254, 28);
        QTest::newRow("ЭКУ") << QRect(212, 84, 310, 122);
        QTest::newRow("Параметры операционных усилителей") << QRect(36, 214, 661, 52);
        QTest::newRow("Измеряемые параметры") << QRect(30, 506, 560, 54);
    }
    void noLineRunsThroughAWord()
    {
        QFETCH(QRect, words);
        const QImage title = toolkit::decodeJpegFile(QStringLiteral(":/art/bg_title.jpg"));
        QCOMPARE(title.size(), QSize(733, 562));
        // The sky's dots stand out in specks of a few pixels; a line, in a long run.
        QCOMPARE_LT(largestStrayRun(title, words), 12);
    }
};

QTEST_MAIN(TestTitleArt)
#include "tst_titleart.moc"
