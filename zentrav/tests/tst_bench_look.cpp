// What the bench page shows: every caption and reading fits its control, the
// pictures match their places, the meters stay readable lit and dark. With
// BENCH_SHOTS_DIR set, the page is saved there as PNG in a few states.
#include "benchfixture.h"

#include <QDir>
#include <QFontMetrics>

using namespace benchtest;

namespace {

// The whole window, and the control panel twice as large, to look at closely.
void saveShot(Bench &t, const char *name)
{
    // Nothing is written unless BENCH_SHOTS_DIR is set and non-empty, so ordinary test runs leave
    // no files behind.
    const QString dir = qEnvironmentVariable("BENCH_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    // The result of mkpath is not checked; if the directory cannot be made, the first save below
    // fails its QVERIFY instead.
    QDir().mkpath(dir);
    const QPixmap whole = t.form->grab();
    // A failing QVERIFY returns from this void helper and marks the calling test failed, so the
    // panel and scheme shots of that call are then skipped.
    QVERIFY(whole.save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
    // Only the vertical offset of Shape1 in form coordinates is used; the strip always starts at x
    // 0.
    const QPoint panel = t.find<QWidget>(QStringLiteral("Shape1"))->mapTo(t.form.get(), QPoint(0, 0));
    // A 565×180 strip is scaled to exactly twice its size, so the default aspect-ratio mode of
    // scaled() does not distort it.
    const QPixmap zoomed = whole.copy(QRect(QPoint(0, panel.y()), QSize(565, 180))).scaled(1130, 360);
    QVERIFY(zoomed.save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral("-panel.png"))));
    // The scheme's rectangle in form coordinates crops the same grab, so all three PNGs of one
    // call show one moment.
    auto *scheme = t.find<QWidget>(QStringLiteral("PSh"));
    const QRect area(scheme->mapTo(t.form.get(), QPoint(0, 0)), scheme->size());
    QVERIFY(whole.copy(area).scaled(area.size() * 2).save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral("-scheme.png"))));
}

// The width is measured with the widget's own font, so every check follows font changes;
// horizontalAdvance counts trailing spaces, which widens captions such as "Uвх     " and "Uсм =
// 0,003 В  ".
int textWidth(const QWidget *w, const QString &text)
{
    return QFontMetrics(w->font()).horizontalAdvance(text);
}

} // namespace

class TestBenchLook : public QObject {
    Q_OBJECT

    QChar separator_;

private slots:
    // The readings checked below are written with a comma. The previous separator returned here is
    // kept so that cleanup can put it back after each test function.
    void init() { separator_ = toolkit::setDecimalSeparator(QLatin1Char(',')); }
    void cleanup() { toolkit::setDecimalSeparator(separator_); }

    void switchCaptionsFit()
    {
        Bench t;
        for (int n = 1; n <= 9; ++n) {
            auto *s = t.sw(n);
            QVERIFY(!s->glyphChecked().isNull());
            QVERIFY(!s->glyphUnchecked().isNull());
            // The caption must fit beside whichever glyph is showing, so the wider of the two is
            // used.
            const int glyph = std::max(s->glyphChecked().width(), s->glyphUnchecked().width());
            QVERIFY(s->glyphChecked().height() <= s->height());
            // S6 and S7 switch between two captions, and both are checked; the second carries five
            // trailing spaces, which count in its width.
            const QStringList captions = n == 6 || n == 7
                ? QStringList{QStringLiteral("S%1 ").arg(n) + u("Uвых"), QStringLiteral("S%1 ").arg(n) + u("Uвх     ")}
                : QStringList{QStringLiteral("S%1 ").arg(n) + u("выкл.")};
            // The layout assumed is glyph, a 6-pixel gap, then text: a glyph 20 wide and text 60
            // wide need a switch at least 86 wide.
            for (const QString &c : captions)
                QVERIFY2(glyph + 6 + textWidth(s, c) <= s->width(), qPrintable(c));
        }
        for (int n = 1; n <= 6; ++n) {
            auto *b = t.cb(n);
            // The box without pictures: a square of min(13, height - 2), its text 6 pixels after it.
            QVERIFY2(std::min(13, b->height() - 2) + 6 + textWidth(b, b->caption()) <= b->width(), qPrintable(b->caption()));
            // A box 20 high gets a square of 13 (min(13, 18)); a box 12 high gets 10.
            QCOMPARE(b->font().pixelSize(), 11);
        }
        auto *p = t.power();
        QVERIFY(!p->glyph().isNull() && !p->glyphDown().isNull());
        // The power button needs its glyph, 4 pixels, the caption, and another 4 pixels of margin.
        QVERIFY(p->glyph().width() + 4 + textWidth(p, p->caption()) + 4 <= p->width());
        for (const char *name : {"StaticText4", "StaticText1", "StaticText2"}) {
            auto *s = t.find<toolkit::TStaticText>(QString::fromLatin1(name));
            QVERIFY2(textWidth(s, s->caption()) <= s->width(), name);
        }
        QCOMPARE(t.find<toolkit::TStaticText>(QStringLiteral("StaticText2"))->font().pixelSize(), 32);
    }

    void meterReadingsFitAndStayReadable()
    {
        Bench t;
        for (auto *m : {t.v1(), t.v2()}) {
            QCOMPARE(m->font().pixelSize(), 19);
            // These are texts the meters are given elsewhere in the bench tests, including the
            // negative "- 5,0" and five-decimal values; 6 pixels of the width stay free of text.
            for (const char *reading : {"- 5,0", "10,0", "4,86667", "0,00000", "6,66667", "0,75", "8,03"})
                QVERIFY2(textWidth(m, QString::fromLatin1(reading)) <= m->width() - 6, reading);
            QVERIFY(QFontMetrics(m->font()).height() <= m->height() - 4);
            // Dark text on both meter colours.
            QVERIFY(qGray(m->palette().color(QPalette::WindowText).rgb()) < 60);
            for (const QColor &lit : {kGrey, kLime}) {
                m->setColor(lit);
                m->setCaption(QStringLiteral("8,8"));
                const QImage img = m->grab().toImage();
                int dark = 0;
                // Three columns at each side are skipped, and every row is scanned.
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 3; x < img.width() - 3; ++x)
                        dark += qGray(img.pixel(x, y)) < 60;
                // More than 20 dark pixels means "8,8" was drawn legibly on that background.
                QVERIFY(dark > 20);
                // The pixel in the middle column, three rows down, must be exactly the lit colour,
                // so the background really is painted with it.
                QCOMPARE(img.pixelColor(img.width() / 2, 3), lit);
            }
        }
    }

    void resultLabelsKeepClearOfTheirNeighbours()
    {
        Bench t;
        // The longest text each label can get, and where the next control on its row begins
        // (column coordinates: the page's minus 565; 168 is the column's right edge).
        struct Row {
            const char *label;
            const char *longest;
            // The right edge that the text must not pass, in the same coordinates as the label's
            // x.
            int limit;
        };
        const Row rows[] = {
            {"LR19", "R1 = 100 КОм", 95}, {"LR16", "R2 = 0,1 КОм", 95}, {"LR10", "R3 = 0,1 КОм", 95},
            {"LR9", "R4 =  1 КОм", 95}, {"Label18", "R8= 100 КОм", 168}, {"LR11", "R5 = 20 КОм", 168},
            {"Label2", "U вых = 10,0 B", 168}, {"Label4", "U вых.г. = 9,9 B", 168}, {"Label8", "U1 = 3 B", 168},
            {"Label7", "U`1 = 4 B", 79}, {"Label12", "U`вых = 9,9 B", 79}, {"Label6", "K = ", 31},
            {"Label20", "10", 45}, {"Label1", "Uсм = 0,003 В  ", 168}, {"Label10", "Iвх1 = 50 nA", 79},
            {"Label14", "Rвх= 360 К", 79}, {"Label16", "Ксф = ", 41}, {"Label9", "U``1 = 5 B", 168},
            {"Label13", "U``вых = 11 B", 168}, {"Label11", "Iвх2 = 100 nA", 168}, {"Label15", "Rвых= 0,2 К", 168},
            {"Label17", "Кос.сф = 60 Дб", 168},
        };
        for (const Row &r : rows) {
            auto *l = t.find<QLabel>(QString::fromLatin1(r.label));
            QCOMPARE(l->font().pixelSize(), 11);
            // A label at x 10 whose longest text is 80 wide ends at 90, which passes a limit of 95
            // and fails a limit of 79.
            const int right = l->x() + textWidth(l, QString::fromUtf8(r.longest));
            QVERIFY2(right <= r.limit, qPrintable(QStringLiteral("%1 ends at %2, beyond %3").arg(QString::fromLatin1(r.label)).arg(right).arg(r.limit)));
            QVERIFY(QFontMetrics(l->font()).height() <= l->height());
        }
    }

    void picturesMatchTheirPlaces()
    {
        Bench t;
        auto *scheme = t.find<toolkit::TImage>(QStringLiteral("ISh"));
        // The scheme picture is shown at 1:1: its size equals the widget's geometry at (3, 3).
        QCOMPARE(scheme->picture().size(), QSize(553, 259));
        QCOMPARE(scheme->geometry(), QRect(3, 3, 553, 259));
        // Entry n-1 is the place of overlay n.
        const QRect places[9] = {{9, 75, 60, 113}, {214, 140, 36, 72}, {299, 113, 53, 26}, {271, 78, 77, 33}, {388, 142, 70, 46},
                                 {423, 81, 66, 30}, {402, 4, 117, 35}, {521, 124, 35, 64}, {248, 109, 29, 27}};
        for (int n = 1; n <= 9; ++n) {
            QCOMPARE(t.overlay(n)->geometry(), places[n - 1]);
            // Each overlay picture is exactly the size of its place, so it is drawn unscaled.
            QCOMPARE(t.overlay(n)->picture().size(), places[n - 1].size());
            QCOMPARE(t.overlay(n)->parentWidget()->objectName(), QStringLiteral("PSh"));
        }
    }

    void shots()
    {
        Bench t;
        t.form->show();
        // The grab should see the window shown and laid out, not only constructed.
        QVERIFY(QTest::qWaitForWindowExposed(t.form.get()));
        saveShot(t, "bench-design");

        // Everything lit: all switches on, the power down, the meters lime, the hidden labels shown.
        for (int n = 1; n <= 9; ++n) {
            t.sw(n)->setInitialChecked(true);
            t.overlay(n)->setVisible(true);
        }
        t.power()->setDown(true);
        t.v1()->setColor(kLime);
        t.v1()->setCaption(QStringLiteral("- 5,0"));
        t.v2()->setColor(kLime);
        t.v2()->setCaption(QStringLiteral("4,86667"));
        for (const char *name : {"Label20", "Label21", "Label22"})
            t.find<QLabel>(QString::fromLatin1(name))->setVisible(true);
        t.tb1()->setPosition(-50);
        t.tb2()->setPosition(100);
        saveShot(t, "bench-lit");

        // A fresh bench, so the measured shot starts from the design state and not from the lit
        // one.
        Bench m;
        m.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.form.get()));
        runGain(m);
        runCommonMode(m);
        // After gain and common mode, the offset set-up is made: only CB2 ticked and switches
        // 011111000.
        m.setBoxes("2");
        m.setSwitches("011111000");
        runOffset(m);
        saveShot(m, "bench-measured");
    }
};

QTEST_MAIN(TestBenchLook)
#include "tst_bench_look.moc"
