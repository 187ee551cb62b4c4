// The journal as registration and the write-back use it: codes as numbers, the
// search and the append, the write-back that follows a moved record, the lock
// that makes two registrations and a rewrite wait for each other, and the draw
// of a question.
#include "labtest.h"
#include "records/datafiles.h"
#include "records/questionreader.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/studentjournal.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace records;
using labtest::bytesOf;
using labtest::student;

namespace {

QByteArray journalOf(const QList<TStudentRec> &recs)
{
    QByteArray out;
    for (const TStudentRec &r : recs)
        out += bytesOf(r);
    return out;
}

QByteArray journalBytes()
{
    return labtest::readBytes(QString::fromLatin1(kStudentsFile));
}

void writeJournal(const QList<TStudentRec> &recs)
{
    QVERIFY(labtest::writeBytes(QString::fromLatin1(kStudentsFile), journalOf(recs)));
}

void openBound(RecordFile &f)
{
    f.bind(kStudentsFile);
    openJournal(f);
}

// What registration's "new record" step does, with a name and a code of its own.
std::function<void(TStudentRec &)> newStudent(const char *fio, const char *shifr)
{
    return [=](TStudentRec &r) {
        r.Shifr.setText(shifr);
        r.FIO.setText(fio);
        setNewStudentValues(r);
    };
}

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The student's buffer after a step of the test or the bench: a score, a
// verdict, the first and the sixth mark and a completion word set over the
// record read. With `onlyFirstMark` just the first mark, as one measurement sets it.
TStudentRec stepOf(TStudentRec rec, bool onlyFirstMark = false)
{
    rec.Mark1.setText(words::kMarkMeasured);
    if (onlyFirstMark)
        return rec;
    rec.Score.setText("8");
    rec.Result.setText(words::kCredited);
    rec.Mark6.setText(words::kMarkMeasured);
    rec.Done.setText(words::kWorkDone);
    return rec;
}

// True while the thread waits inside fcntl: the lock it asked for is held by someone else.
bool waitsForALock(pid_t tid)
{
    const QByteArray s = labtest::readBytes(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    return s.split(' ').value(0).toLong() == SYS_fcntl;
}

// Joins a helper thread when a failed check leaves the test early.
struct JoinOnExit {
    std::thread &thread;
    ~JoinOnExit()
    {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

Q_DECLARE_METATYPE(records::TStudentRec)

class TestStudentJournal : public QObject {
    Q_OBJECT

    std::unique_ptr<labtest::ScopedLabFolder> lab;

private slots:
    void init() { lab = std::make_unique<labtest::ScopedLabFolder>(); }
    void cleanup() { lab.reset(); }

    void openJournalCreatesOnlyWhenMissing()
    {
        {
            RecordFile f;
            openBound(f);
            QCOMPARE(f.recordCount(), 0);
            QVERIFY(fileExists(kStudentsFile));
        }
        const TStudentRec a = student("Иванов И.И.", "111");
        writeJournal({a});
        RecordFile f;
        openBound(f);
        QCOMPARE(f.position(), 0);
        QCOMPARE(journalBytes(), journalOf({a})); // never emptied
    }

    void openJournalOnAFolderFails()
    {
        QDir().mkdir(QString::fromLatin1(kStudentsFile));
        RecordFile f;
        f.bind(kStudentsFile);
        QVERIFY_THROWS_EXCEPTION(EInOutError, openJournal(f));
        QVERIFY(!f.isOpen());
    }

    // Each row: the journal, the code looked for, then where the student ends up
    // and the journal's bytes afterwards.
    void registerStudent_data()
    {
        QTest::addColumn<QList<TStudentRec>>("journal");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("bufferAfter");
        QTest::addColumn<QByteArray>("fileAfter");

        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec b = student("Петров П.П.", "222", 0x22);
        const TStudentRec c = student("Сидоров С.С.", "333", 0x33);
        const TStudentRec blank = student("", "", 0x44);
        const TStudentRec letters = student("Ошибка", "12a", 0x55);
        const TStudentRec padded = student("Козлов К.К.", "0222", 0x66);
        // The new record is built in the buffer that the search left: over the
        // last record read, or over what the buffer held (zeros) in an empty journal.
        auto madeFrom = [](TStudentRec base) {
            newStudent("Новиков Н.Н.", "999")(base);
            return base;
        };
        TStudentRec zeros;
        std::memset(&zeros, 0, sizeof zeros);

        QTest::newRow("empty journal: appended as record 0")
            << QList<TStudentRec>{} << 999 << false << 0 << bytesOf(madeFrom(zeros)) << bytesOf(madeFrom(zeros));
        QTest::newRow("second of three: found, nothing written")
            << QList<TStudentRec>{a, b, c} << 222 << true << 1 << bytesOf(b) << journalOf({a, b, c});
        QTest::newRow("not among three: appended as record 3")
            << QList<TStudentRec>{a, b, c} << 999 << false << 3 << bytesOf(madeFrom(c))
            << journalOf({a, b, c, madeFrom(c)});
        QTest::newRow("found by value, stored with a leading zero")
            << QList<TStudentRec>{a, padded, c} << 222 << true << 1 << bytesOf(padded) << journalOf({a, padded, c});
        QTest::newRow("duplicates: the first counts")
            << QList<TStudentRec>{a, padded, b} << 222 << true << 1 << bytesOf(padded) << journalOf({a, padded, b});
        QTest::newRow("blank and non-numeric codes passed over")
            << QList<TStudentRec>{blank, letters, b} << 222 << true << 2 << bytesOf(b)
            << journalOf({blank, letters, b});
        QTest::newRow("only a blank code: appended behind it")
            << QList<TStudentRec>{blank} << 999 << false << 1 << bytesOf(madeFrom(blank))
            << journalOf({blank, madeFrom(blank)});
        QTest::newRow("found as the last record")
            << QList<TStudentRec>{a, b, c} << 333 << true << 2 << bytesOf(c) << journalOf({a, b, c});
    }

    void registerStudent()
    {
        QFETCH(QList<TStudentRec>, journal);
        QFETCH(int, code);
        QFETCH(bool, found);
        QFETCH(int, position);
        QFETCH(QByteArray, bufferAfter);
        QFETCH(QByteArray, fileAfter);
        writeJournal(journal);

        RecordFile f;
        openBound(f);
        TStudentRec rec;
        std::memset(&rec, 0, sizeof rec);
        const Registration r = records::registerStudent(f, code, rec, newStudent("Новиков Н.Н.", "999"));
        QCOMPARE(r == Registration::Found, found);
        QCOMPARE(f.position(), position);
        QCOMPARE(bytesOf(rec), bufferAfter);
        QCOMPARE(journalBytes(), fileAfter);
    }

    void searchBeyondOneBlock()
    {
        // More records than one block of the search holds, the match far behind.
        QList<TStudentRec> many;
        for (int i = 0; i < 20000; ++i)
            many << student("Студент", QByteArray::number(100000 + i).constData(), static_cast<unsigned char>(i));
        writeJournal(many);
        RecordFile f;
        openBound(f);
        TStudentRec rec{};
        QVERIFY(records::registerStudent(f, 119998, rec, newStudent("x", "1")) == Registration::Found);
        QCOMPARE(f.position(), 19998);
        QCOMPARE(bytesOf(rec), bytesOf(many[19998]));
        QVERIFY(records::registerStudent(f, 5, rec, newStudent("x", "5")) == Registration::Appended);
        QCOMPARE(f.position(), 20000);
        QCOMPARE(f.recordCount(), 20001);
    }

    void partialRecordAtTheEndIsOverwrittenByTheAppend()
    {
        const TStudentRec a = student("Иванов И.И.", "111");
        QByteArray damaged = journalOf({a}) + QByteArray(30, '\x7E');
        QVERIFY(labtest::writeBytes(QString::fromLatin1(kStudentsFile), damaged));
        RecordFile f;
        openBound(f);
        TStudentRec rec{};
        QVERIFY(records::registerStudent(f, 999, rec, newStudent("Н", "999")) == Registration::Appended);
        QCOMPARE(f.position(), 1);
        TStudentRec made = a;
        newStudent("Н", "999")(made);
        QCOMPARE(journalBytes(), journalOf({a, made}));
    }

    // Two lab computers register at once: the second waits for the first's lock
    // and then sees the first's record, so both are stored.
    void twoRegistrationsAtOnceBothStored()
    {
        RecordFile first, second;
        openBound(first);
        openBound(second);
        TStudentRec firstRec{}, secondRec{};

        first.lock(LockKind::Exclusive); // the first registration is between its search and its append
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        std::thread other([&] {
            tid = static_cast<pid_t>(::syscall(SYS_gettid));
            records::registerStudent(second, 222, secondRec, newStudent("Петров П.П.", "222"));
            done = true;
        });
        JoinOnExit joiner{other};
        QTRY_VERIFY(tid != 0 && waitsForALock(tid));
        QVERIFY(!done);
        newStudent("Иванов И.И.", "111")(firstRec);
        first.write(&firstRec);
        first.unlock();
        other.join();

        QCOMPARE(second.position(), 1);
        QCOMPARE(journalBytes(), journalOf({firstRec, secondRec}));
        QCOMPARE(secondRec.Shifr.text(), std::string("222"));
    }

    // Each row: the journal when the student registered, the journal after the
    // teacher's program rewrote it, and where the record must go.
    void writeStudentBack_data()
    {
        QTest::addColumn<QList<TStudentRec>>("before");
        QTest::addColumn<int>("registeredAt");
        QTest::addColumn<QList<TStudentRec>>("rewritten");
        QTest::addColumn<int>("writtenAt");

        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec b = student("Петров П.П.", "222", 0x22);
        const TStudentRec c = student("Сидоров С.С.", "333", 0x33);
        const TStudentRec me = student("Новиков Н.Н.", "0444", 0x44);
        const TStudentRec meRetyped = student("Новиков Н.Н.", "444", 0x45);
        const TStudentRec blank = student("", "", 0x55);

        QTest::newRow("unchanged journal: in place")
            << QList<TStudentRec>{a, me, b} << 1 << QList<TStudentRec>{a, me, b} << 1;
        QTest::newRow("a record before it deleted: moved up")
            << QList<TStudentRec>{a, b, me, c} << 2 << QList<TStudentRec>{b, me, c} << 1;
        QTest::newRow("a row inserted before it: moved down")
            << QList<TStudentRec>{a, me} << 1 << QList<TStudentRec>{a, blank, me} << 2;
        QTest::newRow("another student now at its place: found by the code")
            << QList<TStudentRec>{a, me, b} << 1 << QList<TStudentRec>{a, c, meRetyped} << 2;
        QTest::newRow("deleted: appended")
            << QList<TStudentRec>{a, me, b} << 1 << QList<TStudentRec>{a, b} << 2;
        QTest::newRow("journal cut before its place: appended")
            << QList<TStudentRec>{a, b, me} << 2 << QList<TStudentRec>{a} << 1;
        QTest::newRow("journal emptied: appended as record 0")
            << QList<TStudentRec>{me} << 0 << QList<TStudentRec>{} << 0;
        // The teacher corrected the student's record while the student works: one row stays.
        const TStudentRec meRecoded = student("Новиков Н.Н.", "555", 0x46);
        const TStudentRec meRenamed = student("Новикова Н.Н.", "0444", 0x47);
        QTest::newRow("code corrected: in place, the corrected code kept")
            << QList<TStudentRec>{a, me, b} << 1 << QList<TStudentRec>{a, meRecoded, b} << 1;
        QTest::newRow("name corrected: in place, the corrected name kept")
            << QList<TStudentRec>{a, me, b} << 1 << QList<TStudentRec>{a, meRenamed, b} << 1;
        const TStudentRec nameless = student("", "666", 0x48);
        QTest::newRow("no name, a blank row inserted before it: moved down")
            << QList<TStudentRec>{a, nameless} << 1 << QList<TStudentRec>{a, blank, nameless} << 2;
        QTest::newRow("name corrected and moved: found by the code, the name kept")
            << QList<TStudentRec>{a, me, b} << 1 << QList<TStudentRec>{meRenamed, b} << 0;
    }

    void writeStudentBack()
    {
        QFETCH(QList<TStudentRec>, before);
        QFETCH(int, registeredAt);
        QFETCH(QList<TStudentRec>, rewritten);
        QFETCH(int, writtenAt);
        writeJournal(before);

        RecordFile f;
        openBound(f);
        f.seek(registeredAt);
        TStudentRec rec;
        f.read(&rec);
        f.seek(registeredAt);
        rec.Score.setText("8");
        rec.Result.setText(words::kCredited);

        writeJournal(rewritten);
        // Over a stored record only the score and the verdict change, bytes
        // and all: the other fields stay as the journal holds them now.
        const unsigned set = field::kScore | field::kResult;
        const TStudentRec written = writtenAt < rewritten.size() ? withFields(rewritten[writtenAt], rec, set) : rec;
        QCOMPARE(records::writeStudentBack(f, rec, set), writtenAt);
        QCOMPARE(f.position(), writtenAt);

        QList<TStudentRec> expected = rewritten;
        if (writtenAt == expected.size())
            expected << written;
        else
            expected[writtenAt] = written;
        QCOMPARE(journalBytes(), journalOf(expected));
        QCOMPARE(bytesOf(rec), bytesOf(written)); // the buffer holds what the journal holds
    }

    // The teacher corrected the student's record and saved while the student
    // works: the student's next write-back reads the record afresh and changes
    // only the fields of its step (a measurement: the mark, and the completion
    // word with the sixth; the test's end: the score and the verdict), each
    // field whole from the buffer; every other field keeps the teacher's bytes.
    void writeBackKeepsTheTeachersCorrections_data()
    {
        QTest::addColumn<TStudentRec>("buffer");  // the student's buffer at the write-back
        QTest::addColumn<TStudentRec>("teacher"); // the student's record after the teacher's save
        QTest::addColumn<uint>("fields");         // set by the step
        QTest::addColumn<TStudentRec>("expected");

        const TStudentRec me = student("Новиков Н.Н.", "444", 0x44);
        const TStudentRec step = stepOf(me);
        // Korvel writes a changed cell over its own buffer: other bytes behind the texts.
        TStudentRec saved = student("Новиков Н.Н.", "444", 0x77);
        const auto corrected = [&](const std::function<void(TStudentRec &)> &change) {
            TStudentRec r = saved;
            change(r);
            return r;
        };
        const TStudentRec score = corrected([](TStudentRec &r) { r.Score.setText("9"); });
        const TStudentRec mark = corrected([](TStudentRec &r) { r.Mark4.setText(words::kMarkMeasured); });
        const TStudentRec unmarked = corrected([](TStudentRec &r) { r.Mark2.setText(words::kMarkOpen); });
        const TStudentRec done = corrected([](TStudentRec &r) { r.Done.setText("зачтена"); });
        const auto with = [&](TStudentRec r, unsigned fields) {
            if (fields & field::kScore)
                r.Score = step.Score;
            if (fields & field::kResult)
                r.Result = step.Result;
            for (int m = 1; m <= 6; ++m)
                if (fields & field::mark(m))
                    r.mark(m) = step.mark(m);
            if (fields & field::kDone)
                r.Done = step.Done;
            return r;
        };
        const uint measured = field::mark(1);
        const uint tested = field::kScore | field::kResult;
        QTest::newRow("corrected score kept by a measurement") << step << score << measured << with(score, measured);
        QTest::newRow("corrected mark kept by a measurement") << step << mark << measured << with(mark, measured);
        QTest::newRow("corrected mark kept by the test's end") << step << mark << tested << with(mark, tested);
        QTest::newRow("a mark taken back kept by the test's end")
            << step << unmarked << tested << with(unmarked, tested);
        QTest::newRow("corrected completion word kept by a measurement")
            << step << done << measured << with(done, measured);
        QTest::newRow("the step's own field over the teacher's") << step << score << tested << with(score, tested);
        QTest::newRow("the sixth mark with the completion word over the teacher's")
            << step << done << (field::mark(6) | field::kDone) << with(done, field::mark(6) | field::kDone);
        QTest::newRow("a write-back that sets nothing writes the record as it stands")
            << step << score << 0u << score;
        // Nothing changed since the student read the record: the whole buffer,
        // bytes behind the texts and all, as the write-back always wrote it.
        QTest::newRow("unchanged journal: the buffer as it is")
            << stepOf(me, true) << me << measured << stepOf(me, true);
    }
    void writeBackKeepsTheTeachersCorrections()
    {
        QFETCH(TStudentRec, buffer);
        QFETCH(TStudentRec, teacher);
        QFETCH(uint, fields);
        QFETCH(TStudentRec, expected);
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        writeJournal({a, student("Новиков Н.Н.", "444", 0x44)});
        RecordFile f;
        openBound(f);
        TStudentRec rec{};
        QVERIFY(records::registerStudent(f, 444, rec, newStudent("x", "1")) == Registration::Found);
        rec = buffer;

        writeJournal({a, teacher}); // the teacher's save: the journal rewritten
        QCOMPARE(records::writeStudentBack(f, rec, fields), 1);
        QCOMPARE(journalBytes(), journalOf({a, expected}));
        QCOMPARE(bytesOf(rec), bytesOf(expected)); // the buffer holds what the journal holds
        QCOMPARE(f.position(), 1);
    }

    // A journal or question file that grew past its bound while it was open is
    // refused by each step that would read it whole, before it reads; the file
    // is left as it stands.
    void stepsRefuseAFileGrownPastItsBound_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("registration") << "registration";
        QTest::newRow("write-back after the records moved") << "write-back";
        QTest::newRow("question draw") << "draw";
    }
    void stepsRefuseAFileGrownPastItsBound()
    {
        QFETCH(QString, step);
        const bool questions = step == QLatin1String("draw");
        const char *name = questions ? kQuestFile1 : kStudentsFile;
        const std::int64_t bound = questions ? kMaxQuestionRecords : kMaxStudentRecords;
        const std::size_t size = questions ? kQuestionRecSize : kStudentRecSize;
        QVERIFY(labtest::writeBytes(QString::fromLatin1(name), bytesOf(student("Иванов И.И.", "111"))
                                                                   .leftJustified(int(size), '\0')));
        RecordFile f;
        f.bind(name);
        f.openExisting(size);
        QVERIFY(QFile(QString::fromLatin1(name)).resize(qint64(bound + 1) * qint64(size)));
        const QByteArray before = labtest::readBytes(QString::fromLatin1(name));
        const QString why = questions ? u("10000 records, the most that a question file may have")
                                      : u("200000 records, the most that a journal may have");
        try {
            TStudentRec rec = student("Новиков Н.Н.", "444");
            TQuestionRec q{};
            if (step == QLatin1String("registration"))
                records::registerStudent(f, 444, rec, newStudent("Новиков Н.Н.", "444"));
            else if (step == QLatin1String("write-back"))
                records::writeStudentBack(f, rec, field::mark(1)); // another student at the position
            else
                drawQuestion(f, [](std::int64_t count) { return count - 1; }, q);
            QFAIL("not refused");
        } catch (const EFileRefused &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     u("Cannot read file %1/%2: it holds more than %3").arg(QDir::currentPath(), QString::fromLatin1(name), why));
        }
        QCOMPARE(labtest::readBytes(QString::fromLatin1(name)), before);
    }

    // The code corrected in the teacher's journal, then a record before the
    // student's deleted: the second write-back finds the student by the
    // corrected code and the journal still holds the student once.
    void writeBackFollowsTheCorrectedCode()
    {
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec b = student("Петров П.П.", "222", 0x22);
        const TStudentRec me = student("Новиков Н.Н.", "444", 0x44);
        writeJournal({a, me, b});
        RecordFile f;
        openBound(f);
        f.seek(1);
        TStudentRec rec;
        f.read(&rec);
        f.seek(1);

        TStudentRec recoded = me;
        recoded.Shifr.setText("555");
        writeJournal({a, recoded, b});
        rec.Mark1.setText(words::kMarkMeasured);
        QCOMPARE(records::writeStudentBack(f, rec, field::mark(1)), 1);
        TStudentRec first = recoded;
        first.Mark1.setText(words::kMarkMeasured);
        QCOMPARE(journalBytes(), journalOf({a, first, b}));

        writeJournal({first, b}); // the teacher deletes the first row
        rec.Mark2.setText(words::kMarkMeasured);
        QCOMPARE(records::writeStudentBack(f, rec, field::mark(2)), 0);
        TStudentRec second = first;
        second.Mark2.setText(words::kMarkMeasured);
        QCOMPARE(journalBytes(), journalOf({second, b}));
    }

    void writeBackOfACodeThatIsNoNumberFindsItByItsText()
    {
        const TStudentRec a = student("Иванов И.И.", "111");
        const TStudentRec odd = student("Странный", "1a", 0x61);
        writeJournal({a, odd});
        RecordFile f;
        openBound(f);
        f.seek(1);
        TStudentRec rec = odd;
        rec.Score.setText("3");
        writeJournal({odd, a}); // moved to record 0
        QCOMPARE(records::writeStudentBack(f, rec, field::kScore), 0);
        QCOMPARE(journalBytes(), journalOf({rec, a}));
    }

    // A whole-journal rewrite holds the exclusive lock: a write-back meanwhile
    // waits for it and then follows the record to its new place.
    void writeBackWaitsForARewrite()
    {
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec me = student("Новиков Н.Н.", "444", 0x44);
        writeJournal({a, me});
        RecordFile mine, teacher;
        openBound(mine);
        teacher.bind(kStudentsFile);
        teacher.openExisting(kStudentRecSize);
        mine.seek(1);
        TStudentRec rec = me;
        rec.Mark1.setText(words::kMarkMeasured);

        teacher.lock(LockKind::Exclusive);
        teacher.truncate(); // the rewrite has emptied the journal
        std::atomic<pid_t> tid{0};
        std::thread writer([&] {
            tid = static_cast<pid_t>(::syscall(SYS_gettid));
            records::writeStudentBack(mine, rec, field::mark(1));
        });
        JoinOnExit joiner{writer};
        QTRY_VERIFY(tid != 0 && waitsForALock(tid));
        teacher.write(&me); // ... and writes the rows again, the deleted one gone
        teacher.unlock();
        writer.join();

        QCOMPARE(journalBytes(), journalOf({rec}));
        QCOMPARE(mine.position(), 0);
    }

    void drawQuestionReadsThePickedRecord()
    {
        QByteArray file;
        TQuestionRec q[3];
        for (int i = 0; i < 3; ++i) {
            std::memset(&q[i], 0x30 + i, sizeof q[i]);
            q[i].Number = i + 1;
            q[i].RightAnswer = 4 - i;
            q[i].Question.setText("Вопрос " + std::to_string(i + 1));
            file += bytesOf(q[i]);
        }
        QVERIFY(labtest::writeBytes(QString::fromLatin1(kQuestFile1), file));
        RecordFile f;
        f.bind(kQuestFile1);
        f.openExisting(kQuestionRecSize);
        std::int64_t seenCount = -1;
        TQuestionRec rec{};
        const std::int64_t at = drawQuestion(f, [&](std::int64_t count) { seenCount = count; return count - 1; }, rec);
        QCOMPARE(seenCount, 3);
        QCOMPARE(at, 2);
        QCOMPARE(bytesOf(rec), bytesOf(q[2]));
        QCOMPARE(f.position(), 3);
    }

    void drawFromAnEmptyQuestionFileFails()
    {
        QVERIFY(labtest::writeBytes(QString::fromLatin1(kQuestFile2), QByteArray()));
        RecordFile f;
        f.bind(kQuestFile2);
        f.openExisting(kQuestionRecSize);
        TQuestionRec rec{};
        int code = 0;
        try {
            drawQuestion(f, [](std::int64_t) { return std::int64_t(0); }, rec);
        } catch (const EInOutError &e) {
            code = e.code();
        }
        QCOMPARE(code, int(kReadBeyondEnd));
    }
};

QTEST_GUILESS_MAIN(TestStudentJournal)
#include "tst_studentjournal.moc"
