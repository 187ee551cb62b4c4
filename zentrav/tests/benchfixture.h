// The bench tests' fixture: a fresh lab folder with a journal of three records,
// the real main window with the journal open on the second (the student's), the
// bench controls found by their object names, the dialogs recorded, and the
// random draws chosen by the test.
#pragma once

#include "dialogrecorder.h"
#include "labtest.h"

#include "records/datafiles.h"
#include "records/records.h"
#include "toolkit/convert.h"
#include "toolkit/dxfcheckbox.h"
#include "toolkit/image.h"
#include "toolkit/notebook.h"
#include "toolkit/random.h"
#include "toolkit/speedbutton.h"
#include "toolkit/statictext.h"
#include "toolkit/trackbar.h"
#include "zentrav/form1.h"

#include <QLabel>
#include <QQueue>
#include <QtTest>

#include <cstring>
#include <memory>

namespace benchtest {

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The generator's lowest and highest values: every draw gives 0 or its bound - 1.
constexpr quint32 kLowest = 0;
constexpr quint32 kHighest = 0xFFFFFFFFu;

// The generator's value for which Random(bound) gives `value`, found by asking
// the generator itself (the lowest value whose draw is not below `value`), so
// that no test restates how it maps its values onto a bound.
inline quint32 generatorValueFor(int value, int bound)
{
    quint32 candidate = 0;
    toolkit::DrawSource old = toolkit::setDrawSource([&] { return candidate; });
    quint32 lo = kLowest, hi = kHighest;
    while (lo < hi) {
        candidate = lo + (hi - lo) / 2;
        if (toolkit::Random(bound) < value)
            lo = candidate + 1;
        else
            hi = candidate;
    }
    toolkit::setDrawSource(std::move(old));
    return lo;
}

// The generator replaced for the test: each draw takes the next planned value;
// a draw that no one planned counts as unexpected (and gets the lowest value).
class Draws {
public:
    Draws()
    {
        old_ = toolkit::setDrawSource([this] {
            if (planned_.isEmpty()) {
                ++unexpected;
                return kLowest;
            }
            return planned_.dequeue();
        });
    }
    ~Draws() { toolkit::setDrawSource(std::move(old_)); }
    Draws(const Draws &) = delete;
    Draws &operator=(const Draws &) = delete;

    // The next unbalance (0 to 49) and the next input (0 to 99).
    void balance(int value) { planned_.enqueue(generatorValueFor(value, 50)); }
    void input(int value) { planned_.enqueue(generatorValueFor(value, 100)); }
    // The next draw, whatever its bound, at the generator's own value.
    void raw(quint32 value) { planned_.enqueue(value); }
    int left() const { return static_cast<int>(planned_.size()); }

    int unexpected = 0;

private:
    QQueue<quint32> planned_;
    toolkit::DrawSource old_;
};

inline records::TStudentRec makeStudent(const char *fio, const char *shifr, const QString &marks)
{
    records::TStudentRec r;
    std::memset(&r, 0xA5, sizeof r); // bytes behind the texts must survive every write
    r.FIO.setText(fio);
    r.Shifr.setText(shifr);
    records::setNewStudentValues(r);
    r.Score.setText("8");
    r.Result.setText(records::words::kCredited);
    for (int n = 1; n <= 6; ++n)
        r.mark(n).setText(marks.mid(n - 1, 1).toStdString());
    return r;
}

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);

struct Bench {
    labtest::ScopedLabFolder folder;
    labtest::DialogRecorder dialogs;
    Draws draws;
    QList<records::TStudentRec> journal;
    std::unique_ptr<zentrav::TForm1> form;

    // marks: six characters for Mark1 to Mark6 of the student's stored record.
    explicit Bench(const QString &marks = QStringLiteral("------"))
    {
        journal << makeStudent("Петров П.П.", "101", QStringLiteral("++++++"))
                << makeStudent("Иванова А.С.", "202", marks)
                << makeStudent("Сидоров К.К.", "303", QStringLiteral("------"));
        writeJournal();
        form = std::make_unique<zentrav::TForm1>();
        dialogs.requests.clear(); // the set-up's own boxes (the instructions document) are not the bench's
        openJournal();
        form->findChild<toolkit::TNotebook *>(QStringLiteral("Nb1"))->setActivePage(QStringLiteral("3"));
    }

    void writeJournal()
    {
        QByteArray bytes;
        for (const auto &r : journal)
            bytes += labtest::bytesOf(r);
        QVERIFY(labtest::writeBytes(folder.file(QStringLiteral("Students.DAT")), bytes));
    }

    // The journal open on the student's record, as registration leaves it.
    void openJournal()
    {
        form->StudFile.bind(records::kStudentsFile);
        form->StudFile.openExisting(records::kStudentRecSize);
        form->StudFile.seek(1);
        form->StudFile.read(&form->StudRec);
        form->StudFile.seek(1);
    }

    QByteArray journalBytes() const { return labtest::readBytes(folder.file(QStringLiteral("Students.DAT"))); }

    // The journal as it should be with the student's record `student`.
    QByteArray expectedJournal(const records::TStudentRec &student) const
    {
        return labtest::bytesOf(journal[0]) + labtest::bytesOf(student) + labtest::bytesOf(journal[2]);
    }
    // The stored student with the given marks (and the completion word when `done`).
    records::TStudentRec stored(const QString &marks, bool done) const
    {
        records::TStudentRec r = journal[1];
        for (int n = 1; n <= 6; ++n)
            r.mark(n).setText(marks.mid(n - 1, 1).toStdString());
        if (done)
            r.Done.setText(records::words::kWorkDone);
        return r;
    }

    template <typename T>
    T *find(const QString &name) const
    {
        T *w = form->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    toolkit::TdxfCheckBox *sw(int n) const { return find<toolkit::TdxfCheckBox>(QStringLiteral("ChS%1").arg(n)); }
    toolkit::TdxfCheckBox *cb(int n) const { return find<toolkit::TdxfCheckBox>(QStringLiteral("CB%1").arg(n)); }
    toolkit::TImage *overlay(int n) const { return find<toolkit::TImage>(QStringLiteral("IS%1").arg(n)); }
    toolkit::TTrackBar *tb1() const { return find<toolkit::TTrackBar>(QStringLiteral("TB1")); }
    toolkit::TTrackBar *tb2() const { return find<toolkit::TTrackBar>(QStringLiteral("TB2")); }
    toolkit::TSpeedButton *power() const { return find<toolkit::TSpeedButton>(QStringLiteral("SpeedButton1")); }
    toolkit::TStaticText *v1() const { return find<toolkit::TStaticText>(QStringLiteral("STP1")); }
    toolkit::TStaticText *v2() const { return find<toolkit::TStaticText>(QStringLiteral("STP2")); }
    QString label(const char *name) const { return find<QLabel>(QString::fromLatin1(name))->text(); }
    bool shown(const char *name) const { return !find<QWidget>(QString::fromLatin1(name))->isHidden(); }

    // The switches as a pattern of nine digits.
    QString pattern() const
    {
        QString p;
        for (int n = 1; n <= 9; ++n)
            p += sw(n)->checked() ? QLatin1Char('1') : QLatin1Char('0');
        return p;
    }
    // Clicks, in the order S1 to S9, every switch that differs from `wanted`.
    void setSwitches(const char *wanted)
    {
        for (int n = 1; n <= 9; ++n)
            if (sw(n)->checked() != (wanted[n - 1] == '1'))
                sw(n)->click();
    }
    // Ticks exactly the boxes named by their numbers ("14": CB1 and CB4).
    void setBoxes(const char *numbers)
    {
        for (int n = 1; n <= 6; ++n) {
            const bool want = std::strchr(numbers, '0' + n) != nullptr;
            if (cb(n)->checked() != want)
                cb(n)->click();
        }
    }
    // The power button clicked with a planned draw for the unbalance.
    void powerOn(int draw)
    {
        draws.balance(draw);
        power()->click();
    }
};

} // namespace benchtest

namespace benchtest {

// The working sequences, one per parameter, from the opening of the bench to
// the measurement; `input` is where the student leaves the input control.
enum Sequence { Gain = 1, Offset, Currents, InputResistance, OutputResistance, CommonMode };

inline void runGain(Bench &t, int input = 75)
{
    t.setBoxes("1");
    t.setSwitches("011111100");
    t.powerOn(37);
    t.tb1()->moveByUser(0);
    t.draws.input(45);
    t.sw(1)->click(); // gain set-up: V2 lit, a random input
    t.tb2()->moveByUser(input);
    t.sw(7)->click(); // S7 off: 111111000
}

inline void runOffset(Bench &t)
{
    t.setBoxes("2");
    t.setSwitches("011111000");
    t.powerOn(12);
    t.tb1()->moveByUser(0);
    t.sw(6)->click(); // S6 off: 011110000
}

inline void runCurrents(Bench &t)
{
    t.setBoxes("3");
    t.setSwitches("011111000");
    t.powerOn(20);
    t.tb1()->moveByUser(0);
    t.draws.balance(33);
    t.sw(3)->click(); // S3 off re-unbalances
    t.tb1()->moveByUser(0);
    t.sw(6)->click(); // S6 off: V1 reads 4
    t.sw(3)->click();
    t.sw(4)->click();
    t.draws.balance(8);
    t.sw(6)->click(); // S6 on: 011011000 re-unbalances
    t.sw(6)->click(); // S6 off: 011010000 measures
}

inline void runInputResistance(Bench &t, int input = 60)
{
    t.setBoxes("4");
    t.setSwitches("011111100");
    t.powerOn(25);
    t.tb1()->moveByUser(0);
    t.draws.input(45);
    t.sw(1)->click(); // input-resistance set-up
    t.sw(3)->click();
    t.sw(4)->click();
    t.sw(1)->click(); // S1 off
    t.tb2()->moveByUser(input); // with S1 off the input control writes nothing
    t.sw(1)->click(); // S1 on: 110011100 measures
}

inline void runOutputResistance(Bench &t, int input = 73)
{
    t.setBoxes("5");
    t.setSwitches("011111100");
    t.powerOn(25);
    t.tb1()->moveByUser(0);
    t.draws.input(40);
    t.sw(1)->click(); // output-resistance set-up
    t.tb2()->moveByUser(input);
    t.sw(5)->click(); // S5 off: 111101100 measures
}

inline void runCommonMode(Bench &t, int input = 57)
{
    t.setBoxes("6");
    t.setSwitches("011111100");
    t.powerOn(25);
    t.tb1()->moveByUser(0);
    t.draws.input(30);
    t.sw(1)->click(); // common-mode-rejection set-up
    t.tb2()->moveByUser(input);
    t.sw(8)->click();
    t.sw(9)->click();
    t.sw(7)->click(); // S7 off: 111111011 measures
}

inline void runSequence(Bench &t, int sequence, int input = -1)
{
    switch (sequence) {
    case Gain: input < 0 ? runGain(t) : runGain(t, input); break;
    case Offset: runOffset(t); break;
    case Currents: runCurrents(t); break;
    case InputResistance: input < 0 ? runInputResistance(t) : runInputResistance(t, input); break;
    case OutputResistance: input < 0 ? runOutputResistance(t) : runOutputResistance(t, input); break;
    case CommonMode: input < 0 ? runCommonMode(t) : runCommonMode(t, input); break;
    }
}

// Power on with `boxes` ticked in 011111100 (the gain and resistance set-up), then S1 on unbalanced:
// V2 dark with "0,0", S1 on.
inline void powerWithS1On(Bench &t, const char *boxes)
{
    t.setBoxes(boxes);
    t.setSwitches("011111100");
    t.powerOn(30);
    t.sw(1)->click();
}

// S1 on and S2, S3, S4 off with the power on (unbalanced): 100011100, where
// switching S5 off scales V2's reading by two thirds.
inline void prepareTwoThirds(Bench &t)
{
    powerWithS1On(t, "1");
    t.sw(2)->click();
    t.sw(3)->click();
    t.sw(4)->click();
    QCOMPARE(t.pattern(), QStringLiteral("100011100"));
}

// "V1", "V2" or a label's name, and the text it holds.
inline QString textOf(const Bench &t, const QString &name)
{
    if (name == QLatin1String("V1"))
        return t.v1()->caption();
    if (name == QLatin1String("V2"))
        return t.v2()->caption();
    return t.label(name.toLatin1().constData());
}

} // namespace benchtest
