// The six measurements of the bench, each by its working sequence from power-on
// to the journal write; the completion of the work; the nested runs of S6 and
// S7; and a journal write that fails.
#include "benchfixture.h"

#include "records/recordfile.h"
#include "records/saferewrite.h"

using namespace benchtest;

namespace {

// One entry is recorded per dialog request, taken while the step is still running.
struct Seen {
    // Read in the onDialog handler, so it shows what the file held before any write of the step.
    QByteArray journal; // the journal's bytes while the box was open
    bool powerDown;
};

} // namespace

class TestBenchSequences : public QObject {
    Q_OBJECT

    QChar separator_;

private slots:
    void init() { separator_ = toolkit::setDecimalSeparator(QLatin1Char(',')); }
    void cleanup() { toolkit::setDecimalSeparator(separator_); }

    // Each measurement appears twice: once as the first mark of an empty record, once as the mark
    // that completes all six.
    void measurement_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<bool>("lastOfSix");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("texts"); // name, text, name, text, ...
        // Pairs of control name and expected text, read back with textOf after the sequence.
        const QStringList gain{QStringLiteral("V1"), QStringLiteral("0,0"), QStringLiteral("V2"), QStringLiteral("0,75"),
                               QStringLiteral("Label4"), u("Uвых.г = 0,75 B"), QStringLiteral("Label2"), u("U вых = 7,5 B")};
        // The offset measurement leaves V2 with no text.
        const QStringList offset{QStringLiteral("V1"), QStringLiteral("3"), QStringLiteral("V2"), QString(),
                                 QStringLiteral("Label8"), u("U1 = 3 B"), QStringLiteral("Label1"), u("Uсм = 0,003 В  ")};
        const QStringList currents{QStringLiteral("V1"), QStringLiteral("5"), QStringLiteral("Label7"), u("U`1 = 4 B"),
                                   QStringLiteral("Label9"), u("U``1 = 5 B"), QStringLiteral("Label10"), u("Iвх1 = 50 nA"),
                                   QStringLiteral("Label11"), u("Iвх2 = 100 nA")};
        const QStringList inputR{QStringLiteral("V1"), QStringLiteral("0,0"), QStringLiteral("V2"), QStringLiteral("5,4"),
                                 QStringLiteral("Label12"), u("U`вых = 4,5 B"), QStringLiteral("Label13"), u("U``вых = 5,4 B"),
                                 QStringLiteral("Label14"), u("Rвх= 360 К")};
        const QStringList outputR{QStringLiteral("V2"), QStringLiteral("8,03"), QStringLiteral("Label12"), u("U`вых = 7,3 B"),
                                  QStringLiteral("Label13"), u("U``вых = 8,03 B"), QStringLiteral("Label15"), u("Rвых= 0,2 К")};
        const QStringList cmr{QStringLiteral("V2"), QStringLiteral("5,7"), QStringLiteral("Label4"), u("Uвых.г. = 5,7 B"),
                              QStringLiteral("Label2"), u("U вых = ,057 B"), QStringLiteral("Label17"), u("Кос.сф = 60 Дб")};
        struct Row {
            const char *name;
            int sequence;
            const char *message;
            QStringList texts;
        };
        // The sequence value also indexes the mark string (sequence - 1), so Gain through
        // CommonMode must map to marks 1 to 6 in this order.
        const Row rows[] = {
            {"gain", Gain, "Коэффициент усиления определен.", gain},
            {"offset voltage", Offset, "Напряжение смещения определено.", offset},
            {"input currents", Currents, "Измерение входных токов закончено.", currents},
            {"input resistance", InputResistance, "Входное сопротивление измерено.", inputR},
            {"output resistance", OutputResistance, "Выходное сопротивление измерено.", outputR},
            {"common-mode rejection", CommonMode, "Коэффициент ослабления синфазного сигнала измерен.", cmr},
        };
        for (const Row &r : rows) {
            QTest::addRow("%s, first mark", r.name) << r.sequence << false << u(r.message) << r.texts;
            QTest::addRow("%s, sixth mark", r.name) << r.sequence << true << u(r.message) << r.texts;
        }
    }
    void measurement()
    {
        QFETCH(int, sequence);
        QFETCH(bool, lastOfSix);
        QFETCH(QString, message);
        QFETCH(QStringList, texts);
        // For Offset (2), sixth mark: before is "+-++++", and after becomes "++++++".
        QString before = QStringLiteral("------");
        if (lastOfSix) {
            before = QStringLiteral("++++++");
            before[sequence - 1] = QLatin1Char('-');
        }
        QString after = before;
        after[sequence - 1] = QLatin1Char('+');

        Bench t(before);
        QList<Seen> seen;
        // The handler runs inside each dialog request, so it sees the journal and the power at the
        // moment the box opens.
        t.dialogs.onDialog = [&](const toolkit::DialogRequest &) { seen << Seen{t.journalBytes(), t.power()->down()}; };
        runSequence(t, sequence);

        QStringList boxes{message};
        // The completion box follows the measurement's box only when the sixth '+' is added.
        if (lastOfSix)
            boxes << u("Лабораторная работа выполнена.");
        QCOMPARE(t.dialogs.texts(), boxes);
        for (const auto &r : t.dialogs.requests)
            QCOMPARE(r.kind, toolkit::DialogKind::Information);
        // The boxes come before the write, with the power still on.
        for (const Seen &s : seen) {
            // While a box is open, the journal still holds the unchanged record 1, and the power
            // is still on.
            QCOMPARE(s.journal, t.expectedJournal(t.journal[1]));
            QVERIFY(s.powerDown);
        }
        // After the step, record 1 holds the new marks, plus the completion word when all six are
        // '+'.
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(after, lastOfSix)));
        QCOMPARE(t.form->StudFile.position(), 1); // the next write lands on the same record
        QCOMPARE(t.form->StudRec.Done.text(), lastOfSix ? std::string(records::words::kWorkDone) : std::string());

        // Once the write succeeds, the power is off and both meters are grey again.
        QVERIFY(!t.power()->down());
        QCOMPARE(t.v1()->color(), kGrey);
        QCOMPARE(t.v2()->color(), kGrey);
        for (int i = 0; i + 1 < texts.size(); i += 2)
            QCOMPARE(textOf(t, texts[i]) + QStringLiteral(" (") + texts[i] + QLatin1Char(')'),
                     texts[i + 1] + QStringLiteral(" (") + texts[i] + QLatin1Char(')'));
        // Every planned draw was used, and no draw was taken that had not been planned.
        QCOMPARE(t.draws.left(), 0);
        QCOMPARE(t.draws.unexpected, 0);
    }

    void measuredLabelsAndCaptions()
    {
        // What the measurements leave on the switches and the hidden labels.
        {
            Bench t;
            runGain(t);
            QVERIFY(!t.sw(7)->checked());
            QCOMPARE(t.sw(7)->caption(), u("S7 Uвых"));
            QVERIFY(!t.shown("IS7"));
            QVERIFY(t.shown("Label20") && t.shown("Label21") && !t.shown("Label22"));
        }
        {
            Bench t;
            runCommonMode(t);
            QCOMPARE(t.sw(7)->caption(), u("S7 Uвх"));
            QVERIFY(t.shown("Label22") && !t.shown("Label20"));
        }
        {
            Bench t;
            runInputResistance(t);
            // The switch is checked, yet its caption reads off and its overlay IS1 is hidden.
            QVERIFY(t.sw(1)->checked()); // on, but shown off by the step before the measurement
            QCOMPARE(t.sw(1)->caption(), u("S1 выкл."));
            QVERIFY(!t.shown("IS1"));
        }
    }

    void allSixInOneSession()
    {
        // The order the instructions teach, on one bench; each measurement leaves the power off and
        // the next set-up is made with the power off, which changes only captions and overlays.
        Bench t;
        // Expects exactly one box since the last clear, then clears the requests so the next check
        // sees only new ones.
        const auto measuredOnce = [&](const char *message) {
            QCOMPARE(t.dialogs.texts(), QStringList{u(message)});
            t.dialogs.requests.clear();
        };
        runGain(t);
        measuredOnce("Коэффициент усиления определен.");
        QCOMPARE(t.pattern(), QStringLiteral("111111000"));
        runOffset(t); // untick CB1, tick CB2, S1 off, ...
        measuredOnce("Напряжение смещения определено.");
        // With the power off, making the next set-up must raise no box.
        t.setBoxes("3");
        t.setSwitches("011111000");
        QVERIFY(t.dialogs.requests.isEmpty());
        runCurrents(t);
        measuredOnce("Измерение входных токов закончено.");
        QCOMPARE(t.pattern(), QStringLiteral("011010000"));
        runInputResistance(t, 50);
        measuredOnce("Входное сопротивление измерено.");
        QCOMPARE(t.v2()->caption(), QStringLiteral("4,5"));
        QCOMPARE(t.pattern(), QStringLiteral("110011100"));
        runOutputResistance(t, 50);
        measuredOnce("Выходное сопротивление измерено.");
        QCOMPARE(t.pattern(), QStringLiteral("111101100"));
        // Before common mode, five marks are stored and no completion word is written.
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(QStringLiteral("+++++-"), false)));
        runCommonMode(t, 50);
        QCOMPARE(t.dialogs.texts(), (QStringList{u("Коэффициент ослабления синфазного сигнала измерен."),
                                                 u("Лабораторная работа выполнена.")}));
        QCOMPARE(t.label("Label2"), u("U вых = ,05 B"));
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(QStringLiteral("++++++"), true)));
        QVERIFY(!t.power()->down());
        QCOMPARE(t.draws.left(), 0);
        QCOMPARE(t.draws.unexpected, 0);
    }

    // Once all six marks are stored, measuring again shows the completion box again, and the
    // record stays "++++++".
    void seventhMeasurementShowsTheCompletionAgain()
    {
        Bench t(QStringLiteral("+++++-"));
        runCommonMode(t);
        t.dialogs.requests.clear();
        // Offset voltage again, from where the common-mode measurement left the bench.
        t.setBoxes("2");
        t.setSwitches("011111000");
        QVERIFY(t.dialogs.requests.isEmpty());
        runOffset(t);
        QCOMPARE(t.dialogs.texts(), (QStringList{u("Напряжение смещения определено."), u("Лабораторная работа выполнена.")}));
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(QStringLiteral("++++++"), true)));
    }

    // Only '+' counts as done: "++ ++-" becomes "++ +++", and no completion box appears.
    void markOtherThanPlusIsNoCompletion()
    {
        Bench t(QStringLiteral("++ ++-"));
        runCommonMode(t);
        QCOMPARE(t.dialogs.texts(), QStringList{u("Коэффициент ослабления синфазного сигнала измерен.")});
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(QStringLiteral("++ +++"), false)));
    }

    void failingWriteKeepsTheMarkForTheNextWrite()
    {
        Bench t(QStringLiteral("+++++-"));
        const QByteArray untouched = t.journalBytes();
        // With the journal closed, the write at the end of the measurement fails.
        t.form->StudFile.close();
        runCommonMode(t);
        QCOMPARE(t.dialogs.texts(), (QStringList{u("Коэффициент ослабления синфазного сигнала измерен."),
                                                 u("Лабораторная работа выполнена."), QStringLiteral("I/O error 103.")}));
        // Only the write failure is an error box; the two boxes before it still appear.
        QCOMPARE(t.dialogs.requests.last().kind, toolkit::DialogKind::Error);
        QCOMPARE(t.journalBytes(), untouched);
        // The step stopped at the write: the mark and the word stay in memory, the power on, the meters lit.
        QCOMPARE(t.form->StudRec.Mark6.text(), std::string("+"));
        QCOMPARE(t.form->StudRec.Done.text(), std::string(records::words::kWorkDone));
        QVERIFY(t.power()->down());
        QCOMPARE(t.v1()->color(), kLime);
        QCOMPARE(t.v2()->color(), kLime);

        // The journal back, without reading the record again: the next measurement carries both.
        t.form->StudFile.bind(records::kStudentsFile);
        t.form->StudFile.openExisting(records::kStudentRecSize);
        t.form->StudFile.seek(1);
        // The failed step left the power on, so it is switched off before the next set-up.
        t.power()->click(); // the student switches off
        t.dialogs.requests.clear();
        runOffset(t);
        QCOMPARE(t.dialogs.texts(), (QStringList{u("Напряжение смещения определено."), u("Лабораторная работа выполнена.")}));
        // The offset mark was already '+', so the "++++++" written here shows that mark 6 from
        // memory reached the file.
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(QStringLiteral("++++++"), true)));
    }

    // The teacher corrects the student's code in the journal while the student
    // works: the measurement's write lands on the student's row, which keeps the
    // corrected code, and no second row appears.
    void codeCorrectedMeanwhileKeepsOneRow()
    {
        Bench t;
        // The new code is written straight to the file, so the student's in-memory record still
        // holds the old one.
        t.journal[1].Shifr.setText("2020");
        t.writeJournal();
        runOffset(t);
        QCOMPARE(t.dialogs.texts(), QStringList{u("Напряжение смещения определено.")});
        // stored builds on journal[1], which now holds the corrected code, so a match means the
        // student's row was overwritten in place.
        QCOMPARE(t.journalBytes(), t.expectedJournal(t.stored(QStringLiteral("-+----"), false)));
        QCOMPARE(t.form->StudFile.position(), 1);
    }

    // The teacher corrected the student's record and saved (the journal
    // rewritten whole, as the teacher's program saves it) while the student
    // works at the bench: the next measurement writes its mark and keeps every
    // correction, and the student's buffer takes them.
    void teachersCorrectionsKept_data()
    {
        QTest::addColumn<QString>("marks");  // the student's stored marks at the start
        QTest::addColumn<QString>("field");  // the field the teacher corrects
        QTest::addColumn<QString>("text");   // to this
        QTest::addColumn<QString>("after");  // the marks after the offset voltage is measured
        QTest::newRow("score corrected") << "------" << "Score" << "9" << "-+----";
        QTest::newRow("verdict corrected") << "------" << "Result" << u(records::words::kFailed) << "-+----";
        QTest::newRow("a mark given by the teacher") << "------" << "Mark4" << "+" << "-+-+--";
        // Mark 1 is taken back from '+' to '-', and the offset write must not restore it.
        QTest::newRow("a mark taken back") << "+-----" << "Mark1" << "-" << "-+----";
        QTest::newRow("completion word typed by the teacher") << "------" << "Done" << u("зачтена") << "-+----";
    }
    void teachersCorrectionsKept()
    {
        QFETCH(QString, marks);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, after);
        Bench t(marks);
        // A copy of the student's row with only one field changed, as the teacher would save it.
        records::TStudentRec corrected = t.journal[1];
        const std::string value = text.toStdString();
        if (field == QLatin1String("Score"))
            corrected.Score.setText(value);
        else if (field == QLatin1String("Result"))
            corrected.Result.setText(value);
        else if (field == QLatin1String("Done"))
            corrected.Done.setText(value);
        else
            corrected.mark(field.mid(4).toInt()).setText(value);
        {
            // All three records are rewritten through a separate RecordFile, which goes out of
            // scope before the student's measurement.
            const records::TStudentRec saved[] = {t.journal[0], corrected, t.journal[2]};
            records::RecordFile teacher;
            teacher.bind(records::kStudentsFile);
            teacher.openExisting(records::kStudentRecSize);
            records::rewriteWholeFile(teacher, saved, 3);
        }

        runOffset(t);
        QCOMPARE(t.dialogs.texts(), QStringList{u("Напряжение смещения определено.")});
        // For the teacher's Mark4, "-+-+--" expects mark 4 kept and mark 2 added by the offset
        // measurement.
        records::TStudentRec expected = corrected;
        for (int n = 1; n <= 6; ++n)
            expected.mark(n).setText(after.mid(n - 1, 1).toStdString());
        QCOMPARE(t.journalBytes(), t.expectedJournal(expected));
        // The student's buffer must equal the corrected record, so later writes keep the
        // corrections too.
        QCOMPARE(labtest::bytesOf(t.form->StudRec), labtest::bytesOf(expected));
        QCOMPARE(t.form->StudFile.position(), 1);
    }

    // runs counts OnClick entries and depth their deepest nesting; onAfter, caption, boxes and
    // texts describe the clicked switch and the bench afterwards.
    void nestedRuns_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("onAfter");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("texts");
        const QStringList none;
        // With the power off, one run and no nesting: the switch stays on.
        QTest::newRow("power off: S7 on holds") << 0 << 7 << 1 << 1 << true << u("S7 Uвых") << none << none;
        QTest::newRow("power off: S6 on holds") << 0 << 6 << 1 << 1 << true << u("S6 Uвых") << none << none;
        // A push-back re-enters OnClick inside the first run (depth 2), and the switch ends off.
        QTest::newRow("S7 on pushed back, nothing recognised") << 1 << 7 << 2 << 2 << false << u("S7 Uвх") << none << none;
        QTest::newRow("S7 on pushed back measures the gain") << 2 << 7 << 2 << 2 << false << u("S7 Uвых")
            << QStringList{u("Коэффициент усиления определен.")} << QStringList{QStringLiteral("V2"), QStringLiteral("0,75")};
        QTest::newRow("S6 on pushed back reads the first input current") << 3 << 6 << 2 << 2 << false << u("S6 Uвх") << none
            << QStringList{QStringLiteral("V1"), QStringLiteral("4"), QStringLiteral("Label7"), u("U`1 = 4 B")};
        QTest::newRow("S6 on pushed back measures the offset voltage") << 4 << 6 << 2 << 2 << false << u("S6 Uвх")
            << QStringList{u("Напряжение смещения определено.")} << QStringList{QStringLiteral("V1"), QStringLiteral("3")};
        QTest::newRow("S7 on pushed back measures the common mode once") << 6 << 7 << 2 << 2 << false << u("S7 Uвх")
            << QStringList{u("Коэффициент ослабления синфазного сигнала измерен.")}
            << QStringList{QStringLiteral("Label2"), u("U вых = ,06 B")};
        QTest::newRow("S6 on holds in the re-unbalance set-up") << 5 << 6 << 1 << 1 << true << u("S6 Uвых") << none
            << QStringList{QStringLiteral("V1"), QStringLiteral("1,6")};
    }
    void nestedRuns()
    {
        QFETCH(int, setup);
        QFETCH(int, clicked);
        QFETCH(int, runs);
        QFETCH(int, depth);
        QFETCH(bool, onAfter);
        QFETCH(QString, caption);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, texts);
        Bench t;
        // Each set-up leaves the clicked switch off, the power on except in setup 0, and exactly
        // the draws that the click must use.
        switch (setup) {
        case 1: // gain boxes, power on, S7 off, unbalanced
            t.setBoxes("1");
            t.setSwitches("011111100");
            t.powerOn(30);
            t.sw(7)->click();
            break;
        case 2: // the gain set-up with S7 off before S1 goes on
            t.setBoxes("1");
            t.setSwitches("011111100");
            t.powerOn(30);
            t.sw(7)->click();
            t.tb1()->moveByUser(0);
            t.sw(1)->click(); // 111111000: no set-up, V2 dark
            t.tb2()->moveByUser(75);
            break;
        case 3: // the input currents at 010110000 after the first reading
            t.setBoxes("3");
            t.setSwitches("011111000");
            t.powerOn(20);
            t.tb1()->moveByUser(0);
            t.draws.balance(33);
            t.sw(3)->click();
            t.tb1()->moveByUser(0);
            t.sw(6)->click();
            // The first reading wrote "4"; both texts are overwritten with "X", so the nested run
            // must write "4" and "U`1 = 4 B" again.
            QCOMPARE(t.v1()->caption(), QStringLiteral("4"));
            t.v1()->setCaption(QStringLiteral("X"));
            t.find<QLabel>(QStringLiteral("Label7"))->setText(QStringLiteral("X"));
            break;
        case 4: // offset boxes, S6 off before balancing
            t.setBoxes("2");
            t.setSwitches("011111000");
            t.powerOn(12);
            t.sw(6)->click();
            t.tb1()->moveByUser(0);
            break;
        case 5: // the input currents at 011010000 with S6 off and the power on
            t.setBoxes("3");
            t.setSwitches("011111000");
            t.powerOn(20);
            t.sw(6)->click(); // 011110000: nothing for the input currents
            t.sw(4)->click(); // 011010000
            // The planned draw 16 is used by the S6 click and shows as "1,6" on V1.
            t.draws.balance(16);
            break;
        case 6: // the common-mode set-up with S7 off before S1 goes on
            t.setBoxes("6");
            t.setSwitches("011111100");
            t.powerOn(30);
            t.sw(7)->click();
            t.tb1()->moveByUser(0);
            t.sw(1)->click(); // 111111000: no set-up
            t.tb2()->moveByUser(60);
            t.sw(8)->click();
            t.sw(9)->click(); // 111111011
            break;
        }
        // The switch must start off, so that the click turns it on.
        QVERIFY(!t.sw(clicked)->checked());
        t.dialogs.requests.clear();
        int run = 0, level = 0, deepest = 0;
        // The wrapper replaces OnClick, so a push-back that calls OnClick again also passes
        // through it and raises the level to 2.
        auto handler = t.sw(clicked)->OnClick;
        t.sw(clicked)->OnClick = [&] {
            ++run;
            deepest = std::max(deepest, ++level);
            handler();
            --level;
        };
        t.sw(clicked)->click();
        QCOMPARE(run, runs);
        // depth 2 with runs 2 means the second run happened inside the first, not after it.
        QCOMPARE(deepest, depth);
        QCOMPARE(t.sw(clicked)->checked(), onAfter);
        QCOMPARE(t.sw(clicked)->caption(), caption);
        QCOMPARE(t.dialogs.texts(), boxes);
        for (int i = 0; i + 1 < texts.size(); i += 2)
            QCOMPARE(textOf(t, texts[i]), texts[i + 1]);
        // Every planned draw was used, and no extra draw was taken, even with the nested run.
        QCOMPARE(t.draws.left(), 0);
        QCOMPARE(t.draws.unexpected, 0);
    }
};

QTEST_MAIN(TestBenchSequences)
#include "tst_bench_sequences.moc"
