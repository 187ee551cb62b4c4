// Registration on the real window: the journal found by the code's value or
// extended by a new record, the refusals of codes that could never be found
// again, question 1 shown from the seeded draw, a press repeated after a
// failure, a registration that waits for another computer's, and one that
// gives up on a journal that another program keeps locked.
#include "testpagefixture.h"

#include "otherprogramlock.h"

#include "records/recordfile.h"
#include "records/studentjournal.h"
#include "toolkit/glstatictext.h"
#include "toolkit/notebook.h"
#include "toolkit/webbrowser.h"

#include <QScopeGuard>

#include <atomic>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace pagetest;
using records::TStudentRec;

// Registering the record type lets QTest columns and QFETCH carry TStudentRec and
// QList<TStudentRec> values.
Q_DECLARE_METATYPE(records::TStudentRec)

namespace {

// The name typed in every row that does not test the name itself; it goes through u() wherever a
// QString is needed.
const char kName[] = "Новиков Н.Н.";

// The new record as registration builds it: over the buffer that the search left.
TStudentRec made(TStudentRec base, const QString &fio, const QString &code)
{
    // base is taken by value, so the caller's record is untouched, and every field not set here
    // keeps base's bytes. That is why rows pass the record that the search read last (c, a,
    // damaged, theirs), or zeros() when nothing was read.
    base.Shifr.setText(code.toStdString());
    base.FIO.setText(fio.toStdString());
    records::setNewStudentValues(base);
    return base;
}

TStudentRec zeros()
{
    // Every byte, padding included, is cleared, so byte-for-byte comparisons against the form's
    // buffer see known values everywhere.
    TStudentRec r;
    std::memset(&r, 0, sizeof r);
    return r;
}

bool waitsForALock(pid_t tid)
{
    // The first field of a thread's syscall file is the number of the system call it is blocked
    // in, so equality with SYS_fcntl means the thread sits inside fcntl. A running thread reports
    // a word there, and an empty read gives an empty field; both convert to 0 and give false.
    const QByteArray s = labtest::readBytes(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    return s.split(' ').value(0).toLong() == SYS_fcntl;
}

} // namespace

// init() gives each slot and each data row a fresh TestPage, and cleanup() destroys it, so no
// form, folder or recorded dialog carries over between rows.
class TestRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPage> page;

public:
    // QTEST_MAIN calls initMain before it creates the application object, so the browser engine is
    // prepared first.
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void init() { page = std::make_unique<TestPage>(); }
    void cleanup() { page.reset(); }

    // Each row: the journal (absent when `exists` is false), the typed name and
    // code; then the error shown (none for a registration that completes), the
    // journal afterwards (absent when `existsAfter` is false), and the
    // student's record number and buffer.
    void registration_data()
    {
        // The order of these columns is the order in which every row below streams its values.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QList<TStudentRec>>("journal");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("existsAfter");
        QTest::addColumn<QList<TStudentRec>>("journalAfter");
        QTest::addColumn<int>("position");
        QTest::addColumn<TStudentRec>("studRec");

        // The records differ in name and code. blank has empty ones, and damaged has a code that
        // is not an integer.
        const QString name = u(kName);
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec b = student("Петров П.П.", "123", 0x22);
        const TStudentRec c = student("Сидоров С.С.", "333", 0x33);
        const TStudentRec blank = student("", "", 0x44);
        const TStudentRec damaged = student("Испорчен", "12a", 0x55);
        using L = QList<TStudentRec>;

        // Without a journal, registration creates one. Nothing was read, so the new record is
        // built over zeros() and is record 0.
        QTest::newRow("no journal: created, the new student record 0")
            << false << L{} << name << "777" << QString() << true << L{made(zeros(), name, u("777"))} << 0
            << made(zeros(), name, u("777"));
        QTest::newRow("empty journal: the new student record 0")
            << true << L{} << name << "777" << QString() << true << L{made(zeros(), name, u("777"))} << 0
            << made(zeros(), name, u("777"));
        // A found student writes nothing: the journal stays a, b, c, and the form holds b at
        // record number 1.
        QTest::newRow("second of three found, nothing written")
            << true << L{a, b, c} << name << "123" << QString() << true << L{a, b, c} << 1 << b;
        // The search read c last before reaching the end, so the appended record 3 is built over
        // c's bytes.
        QTest::newRow("not among three: appended as record 3")
            << true << L{a, b, c} << name << "777" << QString() << true << L{a, b, c, made(c, name, u("777"))} << 3
            << made(c, name, u("777"));
        // The stored code is compared by its integer value, so a leading zero, a leading blank or
        // a plus sign still equals the typed 123.
        for (const char *stored : {"0123", " 123", "+123"}) {
            const TStudentRec s = student("Петров П.П.", stored, 0x66);
            QTest::addRow("stored '%s' found by 123", stored)
                << true << L{a, s, c} << name << "123" << QString() << true << L{a, s, c} << 1 << s;
        }
        // $7B is read as hexadecimal: 7 × 16 + 11 = 123, which matches b.
        QTest::newRow("typed $7B finds the stored 123")
            << true << L{a, b, c} << name << "$7B" << QString() << true << L{a, b, c} << 1 << b;
        // A trailing blank fails the integer conversion. Position and record are placeholders,
        // because error rows return before they are checked.
        QTest::newRow("typed '123 ' refused")
            << true << L{a, b, c} << name << "123 " << u("'123 ' is not a valid integer value.") << true
            << L{a, b, c} << -1 << TStudentRec{};
        // The expected record goes through the same FIO.setText, so the comparison holds the
        // stored name to exactly what that field keeps of the long name.
        QTest::newRow("long name stored cut to 30")
            << true << L{a} << u("Константинопольский-Задунайский А.") << "777" << QString() << true
            << L{a, made(a, u("Константинопольский-Задунайский А."), u("777"))} << 1
            << made(a, u("Константинопольский-Задунайский А."), u("777"));
        // An empty name is not refused; only the code is validated.
        QTest::newRow("empty name stored empty")
            << true << L{a} << QString() << "777" << QString() << true << L{a, made(a, QString(), u("777"))} << 1
            << made(a, QString(), u("777"));

        // Mends.
        QTest::newRow("blank stored code passed over")
            << true << L{blank, b} << name << "123" << QString() << true << L{blank, b} << 1 << b;
        // The code 12a cannot be converted and does not stop the search. The new record is built
        // over damaged, the last one read.
        QTest::newRow("damaged stored code passed over, new student appended")
            << true << L{damaged} << name << "777" << QString() << true << L{damaged, made(damaged, name, u("777"))}
            << 1 << made(damaged, name, u("777"));
        // The code is checked before the journal is created, so a refused code leaves no file
        // behind.
        QTest::newRow("typed code checked on a missing journal, none created")
            << false << L{} << name << "abc" << u("'abc' is not a valid integer value.") << false << L{} << -1
            << TStudentRec{};
        // An empty code gives the same conversion error with the empty string quoted, and the
        // empty journal stays empty.
        QTest::newRow("empty code refused on an empty journal, nothing written")
            << true << L{} << name << "" << u("'' is not a valid integer value.") << true << L{} << -1
            << TStudentRec{};
        // More than 6 characters is refused on length, before any value is compared.
        QTest::newRow("seven digits refused, nothing written")
            << true << L{a, b, c} << name << "1234567" << u("Шифр не может быть длиннее 6 символов.") << true
            << L{a, b, c} << -1 << TStudentRec{};
        // 0000777 is seven characters even though its value, 777, would fit, so the length rule
        // counts characters, not digits of the value.
        QTest::newRow("seven digits refused on an empty journal, nothing written")
            << true << L{} << name << "0000777" << u("Шифр не может быть длиннее 6 символов.") << true << L{}
            << -1 << TStudentRec{};
        // A long code that finds a stored student by its value is no code to store: nothing is written.
        for (const char *typed : {"0000123", " 000123", "$0000007B"})
            QTest::addRow("long '%s' finds the stored 123, nothing written", typed)
                << true << L{a, b, c} << name << typed << QString() << true << L{a, b, c} << 1 << b;
        // The leading blank counts toward the seven characters, and no journal is created.
        QTest::newRow("seven characters with a blank refused on a missing journal")
            << false << L{} << name << " 123456" << u("Шифр не может быть длиннее 6 символов.") << false << L{}
            << -1 << TStudentRec{};
    }

    // The journal is checked before the error branch, so refused rows also prove what was or was
    // not written.
    void registration()
    {
        QFETCH(bool, exists);
        QFETCH(QList<TStudentRec>, journal);
        QFETCH(QString, fio);
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(bool, existsAfter);
        QFETCH(QList<TStudentRec>, journalAfter);
        QFETCH(int, position);
        QFETCH(TStudentRec, studRec);
        if (exists)
            page->writeJournal(journal);
        page->open();

        page->registerAs(fio, code);

        QCOMPARE(page->journalExists(), existsAfter);
        if (existsAfter)
            QCOMPARE(page->journal(), fileOf(journalAfter));
        // A refusal shows exactly one box and leaves the notebook on page 1.
        if (!error.isEmpty()) {
            QCOMPARE(page->dialogs.texts(), QStringList{error});
            QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1"));
            return;
        }
        // A completed registration shows no box and moves to the theory page 1_2. StudFile stays
        // open at the student's record number, and StudRec equals that record byte for byte.
        QVERIFY(page->dialogs.requests.isEmpty());
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1_2"));
        QVERIFY(page->form->StudFile.isOpen());
        QCOMPARE(page->form->StudFile.position(), position);
        QCOMPARE(labtest::bytesOf(page->form->StudRec), labtest::bytesOf(studRec));
    }

    void readOnlyJournalRefused()
    {
        // The journal must hold a record, or the press might not need to write at all.
        page->writeJournal({student("Иванов И.И.", "111")});
        QVERIFY(labtest::setReadOnly(page->folder.file(QStringLiteral("Students.DAT")), true));
        page->open();
        page->registerAs(u(kName), QStringLiteral("111"));
        // The flag is cleared before the comparisons, so a failing QCOMPARE cannot leave a
        // read-only file behind for the folder's removal.
        labtest::setReadOnly(page->folder.file(QStringLiteral("Students.DAT")), false);
        QCOMPARE(page->dialogs.texts(), QStringList{u("File access denied.")});
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1"));
    }

    // A record file that is no regular file (a prank's link to a device, a
    // FIFO, a folder) or that holds far more records than any lab's: the press
    // is refused at once with the file's name and the reason, before anything
    // is read from it or written to it, and the page stays "1".
    void recordFilesRefused_data()
    {
        // Each kind of entry is planted once for the journal and once for the question file.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind"); // as labtest::plantFile
        QTest::addColumn<QString>("why");
        const QString notRegular = u("it is not a regular file");
        for (const char *kind : {"link to /dev/zero", "fifo", "folder"}) {
            QTest::addRow("Students.DAT: %s", kind) << "Students.DAT" << kind << notRegular;
            QTest::addRow("Qest.txt: %s", kind) << "Qest.txt" << kind << notRegular;
        }
        // Each bound is one record past the most the file may hold: 200000 for the journal and
        // 10000 for the question file.
        QTest::newRow("Students.DAT: 200001 records")
            << "Students.DAT" << "records 200001" << u("it holds more than 200000 records, the most that a journal may have");
        QTest::newRow("Qest.txt: 10001 records")
            << "Qest.txt" << "records 10001" << u("it holds more than 10000 records, the most that a question file may have");
    }
    void recordFilesRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const bool journal = file == QLatin1String("Students.DAT");
        const QString path = page->folder.file(file);
        // The file the fixture may already have written is removed, so the planted entry takes its
        // path.
        QFile::remove(path);
        // A valid journal lets registration reach the question file when that file is the one
        // planted.
        if (!journal)
            page->writeJournal({student("Иванов И.И.", "111", 0x11)});
        QVERIFY(labtest::plantFile(path, kind, journal ? 73 : 1288));
        // The entry's state is recorded before the press and compared afterwards, to show that the
        // press changed nothing about it.
        const QString before = labtest::entryState(path);
        page->open();

        page->registerAs(u(kName), QStringLiteral("777"));
        QCOMPARE(page->dialogs.texts(),
                 QStringList{u("Cannot open file %1: %2.").arg(QString::fromStdString(records::dataPath(file.toStdString())), why)});
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1"));
        QCOMPARE(labtest::entryState(path), before);
        // For a refused journal, the form must not keep the record file open.
        if (journal)
            QVERIFY(!page->form->StudFile.isOpen());
        else // the student's record is in the journal already, as after a missing "Qest.txt"
            QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{student("Иванов И.И.", "111", 0x11),
                                                                made(student("Иванов И.И.", "111", 0x11), u(kName), u("777"))}));
    }

    // Another program holds the journal's lock: after a bounded wait the press
    // fails with a box that names the journal, nothing is written, and the
    // same press works once the lock is gone.
    void journalLockedByAnotherProgram()
    {
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        page->writeJournal({a});
        page->open();
        // setLockWait returns the previous wait, and the scope guard restores it even when a
        // QCOMPARE returns early. The 300 ms keeps the bounded wait short.
        const auto oldWait = records::setLockWait(std::chrono::milliseconds(300));
        const auto restore = qScopeGuard([&] { records::setLockWait(oldWait); });
        const QString path = page->folder.file(QStringLiteral("Students.DAT"));
        {
            // The other program's lock lasts until this scope closes, so the second press below
            // runs without it.
            labtest::OtherProgramLock other(path);
            QVERIFY(other.held());
            page->registerAs(u(kName), QStringLiteral("777"));
            QCOMPARE(page->dialogs.texts(), QStringList{QStringLiteral("File %1 is locked by another program.").arg(
                                                QString::fromStdString(records::dataPath(records::kStudentsFile)))});
            QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1"));
            QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a}));
        }
        // Clearing the recorded boxes lets the second press prove that it showed none.
        page->dialogs.requests.clear();
        page->registerAs(u(kName), QStringLiteral("777"));
        QVERIFY(page->dialogs.requests.isEmpty());
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1_2"));
        // The second press appends over a, the only and last record its search read.
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a, made(a, u(kName), u("777"))}));
    }

    void questionOneShownFromTheSeededDraw()
    {
        // Four questions named A0 to A3; the second argument cycles through 1, 2, 3 and 4.
        QList<records::TQuestionRec> bank;
        for (int i = 0; i < 4; ++i)
            bank << question("A" + std::to_string(i), 1 + i % 4);
        page->writeQuestions(records::kQuestFile1, bank);
        // expected is the first Random(4) after seeding with kSeed. The seed is then set to 0, so
        // the form's draw matches only if the form seeds with kSeed itself.
        toolkit::setRandomSeed(kSeed);
        const int expected = toolkit::Random(4);
        toolkit::setRandomSeed(0);
        page->open();

        page->registerAs(u(kName), QStringLiteral("123456"));

        zentrav::TForm1 &f = *page->form;
        // Reading record expected moves the file one past it, hence position expected + 1.
        QCOMPARE(f.QuestIndex, expected);
        QCOMPARE(labtest::bytesOf(f.QuestRec), labtest::bytesOf(bank[expected]));
        QCOMPARE(f.QuestFile.position(), expected + 1);
        QCOMPARE(f.QuestNo, 1);
        QCOMPARE(f.RightCount, 0);
        const QString n = QString::fromStdString("A" + std::to_string(expected));
        QCOMPARE(page->ST1()->caption(), u("Вопрос № 1"));
        QCOMPARE(page->ST2()->caption(), n + u(": вопрос"));
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(page->answerText(i)->caption(), n + u(": ответ %1").arg(i));
        QCOMPARE(page->WebBrowser1()->locationUrl(), QUrl::fromLocalFile(page->folder.file(QStringLiteral("1.htm"))));
        // The test page is not touched: dxf1 as the form gives it, the countdown standing at 45.
        QCOMPARE(page->ticked(), 1);
        // The countdown shows 45 and is not running, because registration only reaches the theory
        // page.
        QCOMPARE(page->dxfTimer1()->text(), QStringLiteral("45"));
        QVERIFY(!page->dxfTimer1()->running());
    }

    void failedQuestionFile_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("error");
        // A missing file and an empty file fail at different steps and give different boxes.
        QTest::newRow("Qest.txt missing") << true << u("File not found.");
        QTest::newRow("Qest.txt empty") << false << u("Read beyond end of file.");
    }

    // The record appended by the failed press is found by the next one.
    void failedQuestionFile()
    {
        QFETCH(bool, missing);
        QFETCH(QString, error);
        if (missing)
            QFile::remove(page->folder.file(QStringLiteral("Qest.txt")));
        else
            page->writeQuestions(records::kQuestFile1, {});
        page->open();

        page->registerAs(u(kName), QStringLiteral("4321"));
        QCOMPARE(page->dialogs.texts(), QStringList{error});
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1"));
        // The journal already holds the new record, appended before the question file failed.
        const QByteArray afterFirst = page->journal();
        QCOMPARE(afterFirst, fileOf(QList<TStudentRec>{made(zeros(), u(kName), u("4321"))}));

        // With one question the press completes. It shows no second box, finds the record at 0
        // instead of appending it again, and leaves the journal unchanged.
        page->writeQuestions(records::kQuestFile1, {question("A", 1)});
        page->registerAs(u(kName), QStringLiteral("4321"));
        QCOMPARE(page->dialogs.texts().size(), 1);
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1_2"));
        QCOMPARE(page->journal(), afterFirst);
        QCOMPARE(page->form->StudFile.position(), 0);
        QCOMPARE(page->ST2()->caption(), u("A: вопрос"));
    }

    // Another lab computer is between its search and its append when this one
    // presses "Регистрация": this one waits for it, and both records are stored.
    void registrationWaitsForAnotherComputer()
    {
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        page->writeJournal({a});
        page->open();
        // waitsForALock reads a per-thread /proc entry, so it needs the GUI thread's kernel id
        // rather than the process id.
        const pid_t gui = static_cast<pid_t>(::syscall(SYS_gettid));

        // The second RecordFile plays the other computer. Its exclusive lock is taken before the
        // press, so the form's own lock call blocks.
        records::RecordFile other;
        other.bind(records::kStudentsFile);
        records::openJournal(other);
        other.lock(records::LockKind::Exclusive);
        TStudentRec theirs = a;
        std::atomic<bool> registered{false};
        // The thread writes only once the GUI thread is blocked in fcntl, or once the press has
        // returned, so it cannot spin for ever. It then writes record 1 and unlocks, which
        // releases the waiting form.
        std::thread computer([&] {
            while (!waitsForALock(gui) && !registered)
                std::this_thread::yield();
            other.seek(1);
            theirs.FIO.setText("Петров П.П.");
            theirs.Shifr.setText("222");
            other.write(&theirs);
            other.unlock();
        });

        page->registerAs(u(kName), QStringLiteral("333"));
        // Setting registered ends the thread's loop even if the block was never seen, and join
        // comes before the comparisons, because the thread uses these locals.
        registered = true;
        computer.join();

        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1_2"));
        QCOMPARE(page->form->StudFile.position(), 2);
        // After the wait, the form's search reads theirs last and appends the new student over it
        // as record 2.
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a, theirs, made(theirs, u(kName), u("333"))}));
    }
};

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
