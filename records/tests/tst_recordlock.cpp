// A data file locked by another program: every path that takes the file's lock
// (Zentrav's registration and write-back, the draw of a question, the teacher's
// whole-file rewrite) waits a bounded time, then fails with a text that names
// the file, having written nothing; once the lock is gone the same call works.
#include "labtest.h"
#include "otherprogramlock.h"
#include "records/datafiles.h"
#include "records/questionreader.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/saferewrite.h"
#include "records/studentjournal.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace records;
using labtest::student;

namespace {

TQuestionRec question(int number)
{
    TQuestionRec q;
    std::memset(&q, 0x30 + number, sizeof q);
    q.Number = number;
    q.RightAnswer = 1;
    q.Question.setText("Вопрос " + std::to_string(number));
    return q;
}

QByteArray bytes(const char *name)
{
    return labtest::readBytes(QString::fromLatin1(name));
}

// One call on a file, from a fresh file variable as the program holds it; the
// file's bytes that the call must leave behind once it gets the lock.
struct Action {
    const char *file;
    std::function<void()> run;
    QByteArray after;
};

const TStudentRec kA = student("Иванов И.И.", "111", 0x11);
const TStudentRec kB = student("Петров П.П.", "222", 0x22);

Action actionNamed(const QString &name)
{
    auto journal = std::make_shared<RecordFile>();
    journal->bind(kStudentsFile);
    if (name == QLatin1String("registration of a new student")) {
        TStudentRec made = kB;
        made.Shifr.setText("333");
        made.FIO.setText("Сидоров С.С.");
        return {kStudentsFile,
                [journal] {
                    openJournal(*journal);
                    TStudentRec rec{};
                    registerStudent(*journal, 333, rec, [](TStudentRec &r) {
                        r.Shifr.setText("333");
                        r.FIO.setText("Сидоров С.С.");
                        setNewStudentValues(r);
                    });
                },
                labtest::bytesOf(kA) + labtest::bytesOf(kB) + labtest::bytesOf(made)};
    }
    if (name == QLatin1String("registration of a returning student")) {
        return {kStudentsFile,
                [journal] {
                    openJournal(*journal);
                    TStudentRec rec{};
                    if (registerStudent(*journal, 222, rec, [](TStudentRec &) {}) != Registration::Found
                        || journal->position() != 1)
                        throw std::runtime_error("the returning student was not found");
                },
                labtest::bytesOf(kA) + labtest::bytesOf(kB)};
    }
    if (name == QLatin1String("write-back")) {
        TStudentRec marked = kB;
        marked.Mark1.setText("+");
        return {kStudentsFile,
                [journal, marked] {
                    openJournal(*journal);
                    journal->seek(1);
                    TStudentRec rec = marked;
                    writeStudentBack(*journal, rec, field::mark(1));
                },
                labtest::bytesOf(kA) + labtest::bytesOf(marked)};
    }
    if (name == QLatin1String("draw of a question")) {
        return {kQuestFile1,
                [] {
                    RecordFile f;
                    f.bind(kQuestFile1);
                    f.openExisting(kQuestionRecSize);
                    TQuestionRec rec{};
                    drawQuestion(f, [](std::int64_t) { return 1; }, rec);
                    if (rec.Number != 2)
                        throw std::runtime_error("the wrong question was read");
                },
                labtest::bytesOf(question(1)) + labtest::bytesOf(question(2))};
    }
    // The teacher's rewrite: the journal with its first record gone.
    return {kStudentsFile,
            [journal] {
                journal->openExisting(kStudentRecSize);
                rewriteWholeFile(*journal, &kB, 1);
            },
            labtest::bytesOf(kB)};
}

} // namespace

class TestRecordLock : public QObject {
    Q_OBJECT

    std::unique_ptr<labtest::ScopedLabFolder> lab;
    std::chrono::milliseconds oldWait{};

private slots:
    void init()
    {
        lab = std::make_unique<labtest::ScopedLabFolder>();
        oldWait = setLockWait(std::chrono::milliseconds(300));
        QVERIFY(labtest::writeBytes(QString::fromLatin1(kStudentsFile), labtest::bytesOf(kA) + labtest::bytesOf(kB)));
        QVERIFY(labtest::writeBytes(QString::fromLatin1(kQuestFile1),
                                    labtest::bytesOf(question(1)) + labtest::bytesOf(question(2))));
    }
    void cleanup()
    {
        setLockWait(oldWait);
        lab.reset();
    }

    void lockedByAnotherProgram_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *a : {"registration of a new student", "registration of a returning student", "write-back",
                              "draw of a question", "whole-file rewrite"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void lockedByAnotherProgram()
    {
        QFETCH(QString, action);
        const Action a = actionNamed(action);
        const QByteArray before = bytes(a.file);
        const QString path = lab->file(QString::fromLatin1(a.file));
        {
            labtest::OtherProgramLock other(path);
            QVERIFY(other.held());
            try {
                a.run();
                QFAIL("the call went through a lock that another program holds");
            } catch (const EInOutError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("File %1 is locked by another program").arg(path));
                QCOMPARE(e.code(), int(kSharingViolation));
            }
            QCOMPARE(bytes(a.file), before);
            QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
        }
        a.run();
        QCOMPARE(bytes(a.file), a.after);
    }

    // Readers do not wait for each other: another program's shared lock lets a
    // draw through at once.
    void anotherProgramsReadLetsADrawThrough()
    {
        labtest::OtherProgramLock reader(lab->file(QString::fromLatin1(kQuestFile1)), false);
        QVERIFY(reader.held());
        setLockWait(std::chrono::milliseconds(0));
        actionNamed(QStringLiteral("draw of a question")).run();
    }

    // The wait lasts its bound, and the same file variable gets the lock once
    // the other program lets it go.
    void theWaitEndsAtItsBound()
    {
        labtest::OtherProgramLock other(lab->file(QString::fromLatin1(kStudentsFile)));
        QVERIFY(other.held());
        RecordFile f;
        f.bind(kStudentsFile);
        f.openExisting(kStudentRecSize);
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(EFileLocked, f.lock(LockKind::Exclusive));
        QVERIFY(t.elapsed() >= 300);
        other.release();
        f.lock(LockKind::Exclusive);
        f.unlock();
    }
};

QTEST_GUILESS_MAIN(TestRecordLock)
#include "tst_recordlock.moc"
