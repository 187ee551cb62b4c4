// What the bench refuses: every measuring and set-up step with one of its
// conditions broken just before the action that would run it (its box
// unticked, another box ticked, the power off, the amplifier unbalanced, one
// switch off the pattern), each beside the same set-up left whole, which runs
// the step; and the draws of the unbalance and of the input at the generator's
// lowest and highest values.
#include "benchfixture.h"

using namespace benchtest;

namespace {

// Plays the student's actions, separated by blanks:
//   b:14         exactly the boxes CB1 and CB4 ticked ("b:" none)
//   s:011111100  the switches that differ clicked, S1 first
//   on:37        the power button clicked, the unbalance draw 37 planned
//   P            the power button clicked
//   S4, cb3      switch S4, box CB3 clicked
//   t1:0, t2:75  the balance, the input control moved
//   d1:33, d2:45 the next unbalance, the next input draw planned
//   lo, hi       the next draw planned at the generator's lowest, highest value
//   v2:7,3       V2's text set
//   sep:.        the decimal separator set
void play(Bench &t, const QString &script)
{
    for (const QString &a : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString arg = a.section(QLatin1Char(':'), 1);
        const QByteArray latin = arg.toLatin1();
        if (a.startsWith(QLatin1String("b:")))
            t.setBoxes(latin.constData());
        else if (a.startsWith(QLatin1String("s:")))
            t.setSwitches(latin.constData());
        else if (a.startsWith(QLatin1String("on:")))
            t.powerOn(arg.toInt());
        else if (a == QLatin1String("P"))
            t.power()->click();
        else if (a.startsWith(QLatin1String("cb")))
            t.cb(a.mid(2).toInt())->click();
        else if (a.startsWith(QLatin1Char('S')))
            t.sw(a.mid(1).toInt())->click();
        else if (a.startsWith(QLatin1String("t1:")))
            t.tb1()->moveByUser(arg.toInt());
        else if (a.startsWith(QLatin1String("t2:")))
            t.tb2()->moveByUser(arg.toInt());
        else if (a.startsWith(QLatin1String("d1:")))
            t.draws.balance(arg.toInt());
        else if (a.startsWith(QLatin1String("d2:")))
            t.draws.input(arg.toInt());
        else if (a == QLatin1String("lo"))
            t.draws.raw(kLowest);
        else if (a == QLatin1String("hi"))
            t.draws.raw(kHighest);
        else if (a.startsWith(QLatin1String("v2:")))
            t.v2()->setCaption(arg);
        else if (a.startsWith(QLatin1String("sep:")))
            toolkit::setDecimalSeparator(arg.at(0));
        else
            qFatal("unknown action %s", qPrintable(a));
    }
}

// What a step changes when it runs.
enum class Effect {
    PowerOn,      // the power stays on, V1 lime, the unbalance drawn
    Measured,     // the mark, the completion word, the journal
    Input,        // the random input: the input control, the step's label, V2's colour
    Unbalance,    // the balance control and V1
    FirstReading, // S6's first reading of the input currents: V1 and Label7
    TwoThirds,    // V2's text
    Reading,      // S2 reads V2: only its conversion error shows
};

struct Step {
    const char *name;
    const char *base;    // the set-up up to the last action
    const char *last;    // the action that runs the step
    const char *pattern; // S1 to S9 as the step tests them after the last action; x not tested
    int clicked;         // the switch that the last action clicks (0 none)
    int box;             // the parameter box that the step tests (0 none)
    bool power;          // whether the step tests the power
    bool balance;        // whether it tests the balance
    Effect effect;
    const char *label;   // the result label of a random input
    const char *message; // the box that the step shows (empty: none)
    // A breaker for a switch that no click can set with the power on (S6 and S7
    // push themselves back): a whole set-up, used in place of `base`.
    int awkward;
    const char *awkwardBase;
};

const char kRefusal[] = "Неправильно установлены тумблеры.";

// The power-on set-up of each parameter.
const Step kPowerOn[] = {
    {"gain", "b:1 s:011111100", "d1:37 P", "011111100", 0, 1, false, false, Effect::PowerOn, "", "", 0, ""},
    {"offset voltage", "b:2 s:011111000", "d1:37 P", "011111000", 0, 2, false, false, Effect::PowerOn, "", "", 0, ""},
    {"input currents", "b:3 s:011111000", "d1:37 P", "011111000", 0, 3, false, false, Effect::PowerOn, "", "", 0, ""},
    {"input resistance", "b:4 s:011111100", "d1:37 P", "011111100", 0, 4, false, false, Effect::PowerOn, "", "", 0, ""},
    {"output resistance", "b:5 s:011111100", "d1:37 P", "011111100", 0, 5, false, false, Effect::PowerOn, "", "", 0, ""},
    {"common mode", "b:6 s:011111100", "d1:37 P", "011111100", 0, 6, false, false, Effect::PowerOn, "", "", 0, ""},
};

// The six measurements, each at the end of its working sequence.
const Step kMeasurements[] = {
    {"gain", "b:1 s:011111100 on:37 t1:0 d2:45 S1 t2:75", "S7", "111111000", 7, 1, true, true, Effect::Measured, "",
     "Коэффициент усиления определен.", 0, ""},
    {"offset voltage", "b:2 s:011111000 on:12 t1:0", "S6", "011110000", 6, 2, true, true, Effect::Measured, "",
     "Напряжение смещения определено.", 7, "b:1 s:011111100 on:12 b:2 t1:0"},
    {"input currents", "b:3 s:011111000 on:20 t1:0 d1:33 S3 t1:0 S6 S3 S4 d1:8 S6", "S6", "011010000", 6, 3, true,
     false, Effect::Measured, "", "Измерение входных токов закончено.", 7, "b:1 s:011111100 on:20 b:3 S4"},
    {"input resistance", "b:4 s:011111100 on:25 t1:0 d2:45 S1 S3 S4 S1 t2:60", "S1", "110011100", 1, 4, true, true,
     Effect::Measured, "", "Входное сопротивление измерено.", 0, ""},
    {"output resistance", "b:5 s:011111100 on:25 t1:0 d2:40 S1 t2:73", "S5", "111101100", 5, 5, true, true,
     Effect::Measured, "", "Выходное сопротивление измерено.", 0, ""},
    {"common mode", "b:6 s:011111100 on:25 t1:0 d2:30 S1 t2:57 S8 S9", "S7", "111111011", 7, 6, true, true,
     Effect::Measured, "", "Коэффициент ослабления синфазного сигнала измерен.", 0, ""},
};

// S1's four set-ups that put a random input on V2.
const Step kInputSetUps[] = {
    {"gain", "b:1 s:011111100 on:37 t1:0", "d2:45 S1", "111111100", 1, 1, true, true, Effect::Input, "Label2", "", 0,
     ""},
    {"input resistance", "b:4 s:011111100", "d2:62 S1", "111111100", 1, 4, false, false, Effect::Input, "Label12", "",
     0, ""},
    {"output resistance", "b:5 s:011111100 on:37 t1:0", "d2:40 S1", "111111100", 1, 5, true, true, Effect::Input,
     "Label12", "", 0, ""},
    {"common mode", "b:6 s:011111100 on:37 t1:0", "d2:57 S1", "111111100", 1, 6, true, true, Effect::Input, "Label4",
     "", 0, ""},
};

// The re-unbalances of S3, S4 (two) and S6.
const Step kUnbalances[] = {
    {"S3, input currents", "b:3 s:011111000 on:20 t1:0", "d1:33 S3", "01x111000", 3, 3, true, true, Effect::Unbalance,
     "", "", 7, "b:1 s:011111100 on:20 b:3 t1:0"},
    {"S4 on, no box", "s:000010000", "d1:17 S4", "x0x11xxxx", 4, 0, false, true, Effect::Unbalance, "", "", 0, ""},
    {"S4 off, input resistance", "b:4 s:011111100 on:20 S3 t1:0", "d1:44 S4", "010011100", 4, 4, true, true,
     Effect::Unbalance, "", "", 0, ""},
    {"S6 on, input currents", "b:3 s:011111000 on:20 t1:0 d1:33 S3 t1:0 S6 S3 S4", "d1:8 S6", "011011000", 6, 3, true,
     false, Effect::Unbalance, "", "", 7, "b:1 s:011111100 on:20 b:3 t1:0 S4 S6"},
};

const Step kFirstCurrentReading[] = {
    {"S6 off, input currents", "b:3 s:011111000 on:20 t1:0 d1:33 S3 t1:0", "S6", "010110000", 6, 3, true, true,
     Effect::FirstReading, "", "", 7, "b:1 s:011111100 on:20 b:3 t1:0 S3"},
};

// V2 read by S5 (two thirds of it) and by S2 (under a point, so that a read shows).
const Step kReadings[] = {
    {"S5 off: two thirds", "b:1 s:011111100 on:30 S1 S2 S3 S4 v2:7,3", "S5", "1000011xx", 5, 0, true, false,
     Effect::TwoThirds, "", "", 0, ""},
    {"S2 on: V2 read", "b:1 s:011111100 on:30 S1 S2 S3 S4 S7 sep:.", "S2", "1100110xx", 2, 0, true, false,
     Effect::Reading, "", "'0,0' is not a valid floating point value.", 7,
     "b:1 s:011111100 on:30 S1 S2 S3 S4 sep:."},
};

// One row per broken condition, after the row of the set-up left whole; and a
// row for each condition that the step does not test, which it then ignores.
template <std::size_t N>
void addRows(const Step (&steps)[N])
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("breaker"); // actions before the last; "!" first: in place of the set-up
    QTest::addColumn<bool>("runs");
    for (int i = 0; i < int(N); ++i) {
        const Step &s = steps[i];
        QTest::addRow("%s: as set up", s.name) << i << QString() << true;
        if (s.box != 0) {
            QTest::addRow("%s: CB%d unticked", s.name, s.box) << i << QStringLiteral("cb%1").arg(s.box) << false;
            if (s.effect == Effect::PowerOn) {
                const int other = s.box % 6 + 1;
                QTest::addRow("%s: CB%d ticked too", s.name, other) << i << QStringLiteral("cb%1").arg(other) << false;
            }
        }
        if (s.power)
            QTest::addRow("%s: power off", s.name) << i << QStringLiteral("P") << false;
        QTest::addRow("%s: unbalanced%s", s.name, s.balance ? "" : ", not tested")
            << i << QStringLiteral("t1:1") << !s.balance;
        for (int n = 1; n <= 9; ++n) {
            if (n == s.clicked)
                continue;
            const char want = s.pattern[n - 1];
            const QString breaker = n == s.awkward ? QLatin1Char('!') + QString::fromLatin1(s.awkwardBase)
                                                   : QStringLiteral("S%1").arg(n);
            if (want == 'x')
                QTest::addRow("%s: S%d switched, not tested", s.name, n) << i << breaker << true;
            else
                QTest::addRow("%s: S%d %s", s.name, n, want == '1' ? "off" : "on") << i << breaker << false;
        }
    }
}

// What the step would change, read off the controls, the record and the journal.
QStringList observe(const Bench &t, const Step &s)
{
    auto colour = [](const QColor &c) { return c.name(); };
    const QString left = QStringLiteral("draws left %1").arg(t.draws.left());
    switch (s.effect) {
    case Effect::PowerOn:
        return {t.power()->down() ? QStringLiteral("power on") : QStringLiteral("power off"),
                QStringLiteral("V1 ") + colour(t.v1()->color()), QStringLiteral("TB1 %1").arg(t.tb1()->position()),
                left};
    case Effect::Measured: {
        QString marks;
        for (int n = 1; n <= 6; ++n)
            marks += QString::fromStdString(t.form->StudRec.mark(n).text());
        return {QStringLiteral("marks ") + marks, QStringLiteral("done ") + QString::fromStdString(t.form->StudRec.Done.text()),
                QStringLiteral("journal ") + QString::fromLatin1(t.journalBytes().toHex())};
    }
    case Effect::Input:
        return {QStringLiteral("TB2 %1").arg(t.tb2()->position()), QString::fromLatin1(s.label) + QLatin1Char(' ') + t.label(s.label),
                QStringLiteral("V2 ") + colour(t.v2()->color()), left};
    case Effect::Unbalance:
        return {QStringLiteral("TB1 %1").arg(t.tb1()->position()), QStringLiteral("V1 ") + t.v1()->caption(), left};
    case Effect::FirstReading:
        return {QStringLiteral("V1 ") + t.v1()->caption(), QStringLiteral("Label7 ") + t.label("Label7")};
    case Effect::TwoThirds:
        return {QStringLiteral("V2 ") + t.v2()->caption()};
    case Effect::Reading:
        return {};
    }
    return {};
}

void checkStep(const Step &s, const QString &breaker, bool runs)
{
    Bench t;
    const QByteArray journal = t.journalBytes();
    if (breaker.startsWith(QLatin1Char('!'))) {
        play(t, breaker.mid(1));
    } else {
        play(t, QString::fromLatin1(s.base));
        play(t, breaker);
    }
    // The draws that the last action needs are planned before the state is taken.
    QStringList last = QString::fromLatin1(s.last).split(QLatin1Char(' '));
    const QString action = last.takeLast();
    play(t, last.join(QLatin1Char(' ')));
    const QStringList before = observe(t, s);
    t.dialogs.requests.clear();
    play(t, action);
    const QStringList after = observe(t, s);

    QStringList boxes;
    if (runs && *s.message)
        boxes << u(s.message);
    if (!runs && s.effect == Effect::PowerOn)
        boxes << u(kRefusal);
    QCOMPARE(t.dialogs.texts(), boxes);
    if (runs) {
        if (s.effect != Effect::Reading)
            QVERIFY2(after != before, qPrintable(after.join(QStringLiteral("; "))));
        return;
    }
    QCOMPARE(after, before);
    QCOMPARE(t.journalBytes(), journal);
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(t.form->StudRec.mark(n).text(), std::string("-"));
}

} // namespace

class TestBenchRefusals : public QObject {
    Q_OBJECT

    QChar separator_;

private slots:
    void init() { separator_ = toolkit::setDecimalSeparator(QLatin1Char(',')); }
    void cleanup() { toolkit::setDecimalSeparator(separator_); }

    void powerOn_data() { addRows(kPowerOn); }
    void powerOn()
    {
        QFETCH(int, step);
        QFETCH(QString, breaker);
        QFETCH(bool, runs);
        checkStep(kPowerOn[step], breaker, runs);
    }

    void measurement_data()
    {
        addRows(kMeasurements);
        QTest::newRow("gain: input at 70") << 0 << QStringLiteral("t2:70") << false;
        QTest::newRow("gain: input at 80") << 0 << QStringLiteral("t2:80") << false;
        QTest::newRow("gain: input at 71") << 0 << QStringLiteral("t2:71") << true;
        QTest::newRow("gain: input at 79") << 0 << QStringLiteral("t2:79") << true;
    }
    void measurement()
    {
        QFETCH(int, step);
        QFETCH(QString, breaker);
        QFETCH(bool, runs);
        checkStep(kMeasurements[step], breaker, runs);
    }

    void inputSetUp_data()
    {
        addRows(kInputSetUps);
        QTest::newRow("input resistance: power on, not tested") << 1 << QStringLiteral("on:37") << true;
    }
    void inputSetUp()
    {
        QFETCH(int, step);
        QFETCH(QString, breaker);
        QFETCH(bool, runs);
        checkStep(kInputSetUps[step], breaker, runs);
    }

    void unbalance_data() { addRows(kUnbalances); }
    void unbalance()
    {
        QFETCH(int, step);
        QFETCH(QString, breaker);
        QFETCH(bool, runs);
        checkStep(kUnbalances[step], breaker, runs);
    }

    void firstCurrentReading_data() { addRows(kFirstCurrentReading); }
    void firstCurrentReading()
    {
        QFETCH(int, step);
        QFETCH(QString, breaker);
        QFETCH(bool, runs);
        checkStep(kFirstCurrentReading[step], breaker, runs);
    }

    void reading_data() { addRows(kReadings); }
    void reading()
    {
        QFETCH(int, step);
        QFETCH(QString, breaker);
        QFETCH(bool, runs);
        checkStep(kReadings[step], breaker, runs);
    }

    // Each draw at the generator's lowest and highest value: the unbalance
    // reads "0,0" to "4,9" (never "5,0"), the input "0,0" to "9,9" (never 100).
    void drawBounds_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("texts"); // name, text, name, text, ...
        const QString tb1 = QStringLiteral("TB1"), tb2 = QStringLiteral("TB2");
        const QString v1 = QStringLiteral("V1"), v2 = QStringLiteral("V2");
        QTest::newRow("power on, highest") << QStringLiteral("b:1 s:011111100 hi P") << QStringList{tb1, QStringLiteral("49"), v1, QStringLiteral("4,9")};
        QTest::newRow("power on, lowest") << QStringLiteral("b:1 s:011111100 t1:-20 lo P") << QStringList{tb1, QStringLiteral("0"), v1, QStringLiteral("0,0")};
        QTest::newRow("S3, highest") << QStringLiteral("b:3 s:011111000 on:20 t1:0 hi S3") << QStringList{tb1, QStringLiteral("49"), v1, QStringLiteral("4,9")};
        QTest::newRow("S4 without a box, highest") << QStringLiteral("s:000010000 hi S4") << QStringList{tb1, QStringLiteral("49"), v1, QStringLiteral("4,9")};
        QTest::newRow("S4 with the input-resistance box, highest") << QStringLiteral("b:4 s:011111100 on:20 S3 t1:0 hi S4")
                                                                   << QStringList{tb1, QStringLiteral("49"), v1, QStringLiteral("4,9")};
        QTest::newRow("S6, highest") << QStringLiteral("b:3 s:011111000 on:20 t1:0 d1:33 S3 t1:0 S6 S3 S4 hi S6")
                                     << QStringList{tb1, QStringLiteral("49"), v1, QStringLiteral("4,9")};
        QTest::newRow("gain input, highest") << QStringLiteral("b:1 s:011111100 on:30 t1:0 hi S1")
                                             << QStringList{tb2, QStringLiteral("99"), v2, QStringLiteral("9,9"), QStringLiteral("Label2"), u("U вых = 9,9 B")};
        QTest::newRow("gain input, lowest") << QStringLiteral("b:1 s:011111100 t2:50 on:30 t1:0 lo S1")
                                            << QStringList{tb2, QStringLiteral("0"), v2, QStringLiteral("0,0"), QStringLiteral("Label2"), u("U вых = 0,0 B")};
        QTest::newRow("input-resistance input, highest") << QStringLiteral("b:4 s:011111100 hi S1")
                                                         << QStringList{tb2, QStringLiteral("99"), v2, QStringLiteral("9,9"), QStringLiteral("Label12"), u("U`вых = 9,9 B")};
        QTest::newRow("output-resistance input, highest") << QStringLiteral("b:5 s:011111100 on:30 t1:0 hi S1")
                                                          << QStringList{tb2, QStringLiteral("99"), v2, QStringLiteral("9,9"), QStringLiteral("Label12"), u("U`вых = 9,9 B")};
        QTest::newRow("common-mode input, highest") << QStringLiteral("b:6 s:011111100 on:30 t1:0 hi S1")
                                                    << QStringList{tb2, QStringLiteral("99"), v2, QStringLiteral("9,9"), QStringLiteral("Label4"), u("U вых.г. = 9,9 B")};
    }
    void drawBounds()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, texts);
        Bench t;
        play(t, script);
        for (int i = 0; i + 1 < texts.size(); i += 2) {
            QString seen;
            if (texts[i] == QLatin1String("TB1"))
                seen = QString::number(t.tb1()->position());
            else if (texts[i] == QLatin1String("TB2"))
                seen = QString::number(t.tb2()->position());
            else
                seen = textOf(t, texts[i]);
            QCOMPARE(texts[i] + QLatin1Char(' ') + seen, texts[i] + QLatin1Char(' ') + texts[i + 1]);
        }
        QVERIFY(t.dialogs.requests.isEmpty());
        QCOMPARE(t.draws.left(), 0);
        QCOMPARE(t.draws.unexpected, 0);
    }
};

QTEST_MAIN(TestBenchRefusals)
#include "tst_bench_refusals.moc"
