// The admission test on the real window: ten confirmed answers scored by the
// ticked box, the verdict and score in the journal (written before any message),
// the pass that opens the bench and the fail that ends the program, the
// countdown's end through the injected clock, the seeded draws, and the
// recovery from a failed file step.
#include "shownlines.h"
#include "testpagefixture.h"
#include "screenshots.h"

#include "records/recordfile.h"
#include "records/saferewrite.h"
#include "toolkit/outlookbar.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <csignal>
#include <sys/resource.h>

using namespace pagetest;
using records::TStudentRec;

namespace {

const QByteArray kCreditedBytes = QByteArray::fromHex("05E7E0F765F2");
const QByteArray kFailedBytes = QByteArray::fromHex("07EDE5E7E0F765F2");
constexpr int kResultOffset = 41;

QString resultMessage(int right, bool passed)
{
    QString text = u("Правильных ответов - ") + QString::number(right);
    if (!passed)
        text += u("- Уровень Ваших знаний очень низок");
    return text;
}

} // namespace

class TestAdmissionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPage> page;
    const TStudentRec a = student("Иванов И.И.", "111", 0x11);
    const TStudentRec c = student("Сидоров С.С.", "333", 0x33);

    // A returning student: passed once, measured some parameters, completion
    // word typed in by the teacher.
    TStudentRec returning() const
    {
        TStudentRec r = student("Новиков Н.Н.", "123456", 0x77);
        r.Score.setText("9");
        r.Result.setText(records::words::kCredited);
        r.Mark1.setText("+");
        r.Mark3.setText("+");
        r.Mark6.setText("+");
        r.Done.setText(records::words::kWorkDone);
        return r;
    }

    // Answers the ten questions with the choices given (see TestPage::choose),
    // checking the question shown before each answer.
    void answerAll(const QString &choices)
    {
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(page->ST1()->caption(), u("Вопрос № %1").arg(n));
            QCOMPARE(page->questionShown(), u(n <= 5 ? "A: вопрос" : "B: вопрос"));
            page->choose(choices[n - 1]);
            page->ok();
            if (n < 10) {
                QVERIFY(page->dxfTimer1()->running());
                QCOMPARE(page->dxfTimer1()->text(), QStringLiteral("45"));
            }
        }
    }

public:
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void init() { page = std::make_unique<TestPage>(); }
    void cleanup() { page.reset(); }

    // Each row: RightAnswer of the one record of "Qest.txt" and of "Qest1.txt",
    // the ten choices, whether the student has a record already, then the
    // right answers counted.
    void flows_data()
    {
        QTest::addColumn<int>("rightA");
        QTest::addColumn<int>("rightB");
        QTest::addColumn<QString>("choices");
        QTest::addColumn<bool>("returningStudent");
        QTest::addColumn<int>("right");

        QTest::newRow("ten right") << 2 << 3 << "2222233333" << false << 10;
        QTest::newRow("seven right pass") << 2 << 3 << "2222233444" << true << 7;
        QTest::newRow("six right fail") << 2 << 3 << "2222234444" << true << 6;
        QTest::newRow("boxes untouched: questions answered 1 score") << 1 << 2 << "----------" << false << 5;
        QTest::newRow("no box ticked scores nothing") << 1 << 1 << "0---------" << false << 0;
        QTest::newRow("unticked for three questions") << 1 << 1 << "10--1-----" << true << 7;
        QTest::newRow("right answers outside 1 to 4 never score") << 0 << 5 << "1234123412" << false << 0;
    }

    void flows()
    {
        QFETCH(int, rightA);
        QFETCH(int, rightB);
        QFETCH(QString, choices);
        QFETCH(bool, returningStudent);
        QFETCH(int, right);
        const bool passed = right >= 7;
        page->writeQuestions(records::kQuestFile1, {question("A", rightA)});
        page->writeQuestions(records::kQuestFile2, {question("B", rightB)});
        QList<TStudentRec> journal{a, c};
        if (returningStudent)
            journal.insert(1, returning());
        page->writeJournal(journal);
        page->open();
        page->startTest();
        const int at = returningStudent ? 1 : 2;
        TStudentRec expected = page->form->StudRec;
        QCOMPARE(page->form->StudFile.position(), at);

        QByteArray journalWhileShown;
        page->dialogs.onDialog = [&](const toolkit::DialogRequest &) { journalWhileShown = page->journal(); };
        page->writeFile("1.rtf", QByteArray("{\\rtf1\\ansi Instructions, second edition\\par}"));
        answerAll(choices);

        QCOMPARE(page->form->RightCount, right);
        QCOMPARE(page->dialogs.requests.size(), 1);
        QCOMPARE(page->dialogs.requests[0].kind, toolkit::DialogKind::Plain);
        QCOMPARE(page->dialogs.texts(), QStringList{resultMessage(right, passed)});

        expected.Result.setText(passed ? records::words::kCredited : records::words::kFailed);
        expected.Score.setText(std::to_string(right));
        QList<TStudentRec> after = journal;
        if (returningStudent)
            after[1] = expected;
        else
            after << expected;
        // The verdict stood in the journal already while the message was shown.
        QCOMPARE(journalWhileShown, fileOf(after));
        QCOMPARE(page->journal(), fileOf(after));
        const QByteArray stored = page->journal().mid(at * 73 + kResultOffset);
        QCOMPARE(stored.left(passed ? 6 : 8), passed ? kCreditedBytes : kFailedBytes);

        QVERIFY(!page->dxfTimer1()->running());
        QVERIFY(!page->form->QuestFile.isOpen());
        if (passed) {
            QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
            QVERIFY(page->RichEdit1()->toPlainText().contains(u("second edition")));
            QVERIFY(page->form->isVisible());
            QCOMPARE(page->form->StudFile.position(), at);
        } else {
            // The window closed by the program itself, nothing shown after the message.
            QVERIFY(!page->form->isVisible());
            QCOMPARE(page->Nb1()->activePage(), QStringLiteral("2"));
        }
    }

    void countdownEndOnQuestion4()
    {
        page->writeQuestions(records::kQuestFile1, {question("A", 3)});
        page->open();
        page->startTest();
        // Question 1 has no time limit.
        page->now += 100;
        page->dxfTimer1()->tick();
        QVERIFY(page->dialogs.requests.isEmpty());
        QCOMPARE(page->dxfTimer1()->text(), QStringLiteral("45"));

        for (int n = 1; n <= 3; ++n) {
            page->choose(QLatin1Char('3'));
            page->ok();
        }
        QCOMPARE(page->form->QuestNo, 4);
        QCOMPARE(page->form->RightCount, 3);
        page->now += 44;
        page->dxfTimer1()->tick();
        QCOMPARE(page->dxfTimer1()->text(), QStringLiteral("01"));
        page->choose(QLatin1Char('3'));

        bool runningWhileShown = true;
        page->dialogs.onDialog = [&](const toolkit::DialogRequest &) { runningWhileShown = page->dxfTimer1()->running(); };
        page->now += 1;
        QTRY_COMPARE(page->form->QuestNo, 5); // the countdown's own ticker
        QCOMPARE(page->dialogs.texts(), QStringList{u("End of Time")});
        QCOMPARE(page->dialogs.requests[0].kind, toolkit::DialogKind::Plain);
        QVERIFY(!runningWhileShown);
        QCOMPARE(page->form->RightCount, 4);
        QCOMPARE(page->ST1()->caption(), u("Вопрос № 5"));
        QVERIFY(page->dxfTimer1()->running());
        QCOMPARE(page->dxfTimer1()->text(), QStringLiteral("45"));
    }

    void drawsFollowTheSeededSequence()
    {
        QList<records::TQuestionRec> first, second;
        for (int i = 0; i < 4; ++i)
            first << question("A" + std::to_string(i), 1);
        for (int i = 0; i < 3; ++i)
            second << question("B" + std::to_string(i), 1);
        page->writeQuestions(records::kQuestFile1, first);
        page->writeQuestions(records::kQuestFile2, second);
        toolkit::setRandomSeed(kSeed);
        QList<int> expected;
        for (int n = 1; n <= 10; ++n)
            expected << toolkit::Random(n <= 5 ? 4 : 3);
        page->open();
        page->startTest();
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(page->form->QuestIndex, expected[n - 1]);
            const std::string name = (n <= 5 ? "A" : "B") + std::to_string(expected[n - 1]);
            QCOMPARE(page->questionShown(), QString::fromStdString(name) + u(": вопрос"));
            page->ok();
        }
        QCOMPARE(page->form->RightCount, 10);
    }

    // A failed file step stops the countdown; "OK" repeats the step without
    // counting the answer again, and goes on once the file is there.
    // Also a "Qest1.txt" that is no regular file or holds far more records
    // than any question bank: refused at once with its name and the reason.
    void failedSecondFile_data()
    {
        QTest::addColumn<QString>("kind"); // "missing", "empty", or as labtest::plantFile
        QTest::addColumn<QString>("error"); // <path>: the file's full path
        QTest::newRow("Qest1.txt missing") << "missing" << u("File not found.");
        QTest::newRow("Qest1.txt empty") << "empty" << u("Read beyond end of file.");
        const QString notRegular = u("Cannot open file <path>: it is not a regular file.");
        QTest::newRow("Qest1.txt a FIFO") << "fifo" << notRegular;
        QTest::newRow("Qest1.txt a link to /dev/zero") << "link to /dev/zero" << notRegular;
        QTest::newRow("Qest1.txt of 10001 records")
            << "records 10001"
            << u("Cannot open file <path>: it holds more than 10000 records, the most that a question file may have.");
    }

    void failedSecondFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString second = page->folder.file(QStringLiteral("Qest1.txt"));
        error.replace(u("<path>"), QString::fromStdString(records::dataPath(records::kQuestFile2)));
        QFile::remove(second);
        if (kind == QLatin1String("empty"))
            page->writeQuestions(records::kQuestFile2, {});
        else if (kind != QLatin1String("missing"))
            QVERIFY(labtest::plantFile(second, kind, int(records::kQuestionRecSize)));
        page->open();
        page->startTest();
        for (int n = 1; n <= 5; ++n)
            page->ok();
        QCOMPARE(page->dialogs.texts(), QStringList{error});
        QCOMPARE(page->form->RightCount, 5);
        QVERIFY(!page->dxfTimer1()->running());
        page->now += 90;
        page->dxfTimer1()->tick();
        QCOMPARE(page->dialogs.texts().size(), 1); // no "End of Time"

        page->ok();
        QCOMPARE(page->dialogs.texts(), (QStringList{error, error}));
        QCOMPARE(page->form->RightCount, 5);
        QCOMPARE(page->ST1()->caption(), u("Вопрос № 5"));

        QFile::remove(second);
        page->writeQuestions(records::kQuestFile2, {question("B", 1)});
        page->ok();
        QCOMPARE(page->dialogs.texts().size(), 2);
        QCOMPARE(page->form->RightCount, 5);
        QCOMPARE(page->ST1()->caption(), u("Вопрос № 6"));
        QCOMPARE(page->questionShown(), u("B: вопрос"));
        QVERIFY(page->dxfTimer1()->running());
    }

    void closeLeavesAfterAFailure()
    {
        QFile::remove(page->folder.file(QStringLiteral("Qest1.txt")));
        page->writeJournal({a, returning(), c});
        page->open();
        page->startTest();
        for (int n = 1; n <= 5; ++n)
            page->ok();
        QCOMPARE(page->dialogs.texts(), QStringList{u("File not found.")});
        page->button("dxfColorButton1")->click();
        QCOMPARE(page->dialogs.texts().size(), 1);
        QVERIFY(!page->form->isVisible());
        QVERIFY(!page->form->StudFile.isOpen());
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a, returning(), c}));
    }

    // The teacher's program deleted a record before the student's while the test
    // ran: the verdict goes to the student's record at its new place.
    void verdictFollowsAMovedRecord()
    {
        page->writeJournal({a, returning(), c});
        page->open();
        page->startTest();
        for (int n = 1; n <= 9; ++n)
            page->ok();
        page->writeJournal({returning(), c});
        page->ok();
        TStudentRec expected = returning();
        expected.Score.setText("10");
        expected.Result.setText(records::words::kCredited);
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{expected, c}));
        QCOMPARE(page->form->StudFile.position(), 0);
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
    }

    // The teacher corrected the student's record and saved while the test ran
    // (a mark taken back, the completion word cleared, the score of the last
    // test lowered): the test's end writes its score and verdict and keeps
    // every correction, and the student's buffer takes them.
    void teachersCorrectionsKeptAtTheEnd()
    {
        page->writeJournal({a, returning(), c});
        page->open();
        page->startTest();
        for (int n = 1; n <= 9; ++n)
            page->ok();
        TStudentRec corrected = returning();
        corrected.Mark3.setText(records::words::kMarkOpen);
        corrected.Done.setText("");
        corrected.Score.setText("4");
        {
            const TStudentRec saved[] = {a, corrected, c};
            records::RecordFile teacher;
            teacher.bind(records::kStudentsFile);
            teacher.openExisting(records::kStudentRecSize);
            records::rewriteWholeFile(teacher, saved, 3);
        }
        page->ok();
        QCOMPARE(page->dialogs.texts(), QStringList{resultMessage(10, true)});
        TStudentRec expected = corrected;
        expected.Score.setText("10");
        expected.Result.setText(records::words::kCredited);
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a, expected, c}));
        QCOMPARE(labtest::bytesOf(page->form->StudRec), labtest::bytesOf(expected));
    }

    // The journal write at the end fails (the disk is full): the countdown stops,
    // no verdict is announced, and "OK" writes it once there is room again.
    void failedJournalWriteAtTheEnd()
    {
        page->writeJournal({a, returning(), c});
        page->open();
        page->startTest();
        for (int n = 1; n <= 9; ++n)
            page->ok();
        page->writeJournal({a, c}); // the record is gone: it will be appended
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 2 * 73;
        ::setrlimit(RLIMIT_FSIZE, &small);
        page->ok();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(page->dialogs.texts(), QStringList{u("Disk full.")});
        QVERIFY(!page->dxfTimer1()->running());
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("2"));
        QCOMPARE(page->form->RightCount, 10);

        page->ok();
        QCOMPARE(page->dialogs.texts(), (QStringList{u("Disk full."), resultMessage(10, true)}));
        TStudentRec expected = returning();
        expected.Score.setText("10");
        expected.Result.setText(records::words::kCredited);
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a, c, expected}));
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
    }

    void benchOpensWhenTheInstructionsCannotBeReloaded()
    {
        page->open();
        page->startTest();
        const QString path = page->folder.file(QStringLiteral("1.rtf"));
        QFile::remove(path);
        for (int n = 1; n <= 10; ++n)
            page->ok();
        QCOMPARE(page->dialogs.texts(),
                 (QStringList{resultMessage(10, true), u("Cannot open file %1.").arg(path)}));
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
        QVERIFY(page->RichEdit1()->toPlainText().contains(u("first edition")));
    }

    // The student opens "Методические указания" and sees the document's first
    // line with the scroll bar at the top, after the load at the start and
    // after the reload that follows the pass; the box is hidden at both loads.
    void instructionsOpenAtTheirTop_data()
    {
        QTest::addColumn<bool>("afterThePass");
        QTest::newRow("loaded at the start") << false;
        QTest::newRow("reloaded after a pass") << true;
    }
    void instructionsOpenAtTheirTop()
    {
        QFETCH(bool, afterThePass);
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 {\\b\\fs40 \\'cd\\'e0\\'f7\\'e0\\'eb\\'ee}\\par ";
        for (int i = 1; i <= 200; ++i)
            rtf += "Section " + QByteArray::number(i) + " of the methodical instructions, several lines long.\\par ";
        page->writeFile("1.rtf", rtf + "}");
        page->open();
        if (afterThePass) {
            page->startTest();
            for (int n = 1; n <= 10; ++n)
                page->ok(); // the one answer ticked, dxf1, is right in both files
            QCOMPARE(page->dialogs.texts(), QStringList{resultMessage(10, true)});
        } else {
            page->Nb1()->setActivePage(QStringLiteral("3"));
        }
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
        QVERIFY(QTest::qWaitForWindowExposed(page->form.get()));
        toolkit::TRichEdit *edit = page->RichEdit1();
        QVERIFY(!edit->isVisible());

        auto *bar = page->find<toolkit::TdxfOutlookBar>("dxfOutlookBar1");
        QTest::mouseClick(bar->headerOf(page->find<toolkit::TdxfOutlookGroup>("OutlookGroup2")), Qt::LeftButton);
        QTRY_VERIFY(edit->isVisible());
        QTRY_VERIFY(edit->verticalScrollBar()->maximum() > 0); // laid out, several pages long
        QTRY_COMPARE(edit->verticalScrollBar()->value(), 0);
        const QRect start = edit->cursorRect(QTextCursor(edit->document()));
        QVERIFY(edit->viewport()->rect().contains(start));
        QVERIFY(start.top() < 20);
        const int dark = labtest::darkPixelsAtTop(edit->viewport()->grab().toImage(), 40);
        QVERIFY2(dark > 50, qPrintable(QStringLiteral("%1 dark pixels at the top").arg(dark)));
        const QString dir = qEnvironmentVariable("LAB_BINARY_DIR") + QStringLiteral("/screenshots");
        if (QDir().mkpath(dir))
            labtest::saveScreenshot(page->form->grab().toImage(),
                                    dir + QStringLiteral("/zentrav_instructions_%1.png")
                                              .arg(afterThePass ? QStringLiteral("after_pass") : QStringLiteral("start")));
    }
};

QTEST_MAIN(TestAdmissionTest)
#include "tst_admissiontest.moc"
