// The record files byte for byte: short strings, both record types, the stored
// words, the record-file operations with their positions and error codes.
#include "labtest.h"
#include "records/datafiles.h"
#include "records/recordfile.h"
#include "records/records.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace records;
using labtest::bytesOf;

// Registers std::string with Qt's meta-type system, so the type can be held in a QVariant as test
// data.
Q_DECLARE_METATYPE(std::string)

namespace {

// Decodes a run of hex digits into the bytes they spell, so expected file contents can be written
// compactly.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// Zeroes every byte of the record, including the bytes behind each text, so that whole-record byte
// comparisons do not depend on leftover memory.
TStudentRec zeroStudent()
{
    TStudentRec r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Runs an operation and returns the code of the EInOutError it throws, or 0 when it throws
// nothing; any other exception passes through to the test.
int codeOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const EInOutError &e) {
        return e.code();
    }
    return 0;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<labtest::ScopedLabFolder> lab;

private slots:
    // Each test starts in a fresh lab folder and drops it in cleanup, so files written by one test
    // never reach the next.
    void init() { lab = std::make_unique<labtest::ScopedLabFolder>(); }
    void cleanup() { lab.reset(); }

    // Each row pairs a stored word with the exact bytes it must occupy: a length byte, then one
    // byte per character in the single-byte code page.
    void storedWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new verdict, all Cyrillic") << QString::fromUtf8(words::kNotCredited) << hex("08EDE520E7E0F7E5F2");
        QTest::newRow("pass, Latin e") << QString::fromUtf8(words::kCredited) << hex("05E7E0F765F2");
        QTest::newRow("fail, Latin e") << QString::fromUtf8(words::kFailed) << hex("07EDE5E7E0F765F2");
        QTest::newRow("done") << QString::fromUtf8(words::kWorkDone) << hex("09E2FBEFEEEBEDE5EDE0");
        QTest::newRow("plus") << QString::fromUtf8(words::kMarkMeasured) << hex("012B");
        QTest::newRow("minus") << QString::fromUtf8(words::kMarkOpen) << hex("012D");
    }
    // The field is zeroed first and only the expected number of bytes is compared, so the bytes
    // behind the text do not matter; reading the text back must give the same word.
    void storedWords()
    {
        QFETCH(QString, word);
        QFETCH(QByteArray, bytes);
        ShortString<10> s;
        std::memset(&s, 0, sizeof s);
        s.setText(word.toStdString());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&s), bytes.size()), bytes);
        QCOMPARE(QString::fromStdString(s.text()), word);
    }

    // The pass and fail words are stored with a Latin letter inside them, so comparing them with
    // all-Cyrillic spellings must give "not equal".
    void latinEIsNotCyrillic()
    {
        ShortString<8> s;
        s.setText(words::kCredited);
        QVERIFY(s != "зачет");
        s.setText(words::kFailed);
        QVERIFY(s != "незачет");
    }

    // A ShortString<6> takes seven bytes, the length byte and six characters; a length above six
    // reads as six, and a length of 0 ignores the bytes behind it.
    void shortStringCapacity_data()
    {
        QTest::addColumn<QByteArray>("stored"); // length byte first, 6-character field
        QTest::addColumn<QString>("read");
        QTest::newRow("empty") << hex("00414243444546") << QString();
        QTest::newRow("exactly capacity") << hex("06313233343536") << QStringLiteral("123456");
        QTest::newRow("length 200 reads as capacity") << hex("C8313233343536") << QStringLiteral("123456");
        QTest::newRow("length 255 reads as capacity") << hex("FF313233343536") << QStringLiteral("123456");
        QTest::newRow("cyrillic") << hex("03C0E1E2000000") << QStringLiteral("Абв");
    }
    // The raw bytes are copied straight into the field, as a file read would place them, without
    // going through setText.
    void shortStringCapacity()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        ShortString<6> s;
        std::memcpy(&s, stored.constData(), sizeof s);
        QCOMPARE(QString::fromStdString(s.text()), read);
    }

    // Starts from a full field so the test can show which stored bytes survive a shorter store.
    void storeCutsAndKeepsTheRest()
    {
        ShortString<6> s;
        std::memcpy(&s, hex("06414243444546").constData(), sizeof s);
        // A shorter store rewrites only the length byte and the new characters; the rest of the
        // old text stays in the field.
        s.setText("12");
        QCOMPARE(bytesOf(s), hex("02313243444546")); // bytes behind the text kept
        s.setText("1234567");
        QCOMPARE(bytesOf(s), hex("06313233343536")); // N + 1 loses its last
        // Seven characters into six slots: the last one is dropped, and only the field's seven
        // bytes are compared.
        s.setText("Ёжик-на");
        QCOMPARE(bytesOf(s), hex("06A8E6E8EA2DEDE0").left(7));
        s.setText("€x");
        QCOMPARE(s.text(), std::string("€x")); // every code-page character round-trips
        // Each of the two characters outside the code page becomes a single byte, so the length
        // byte reads 2.
        s.setText("日本");
        QCOMPARE(bytesOf(s).left(3), hex("023F3F")); // outside the code page: '?'
    }

    // A new student record is 73 bytes whose fields start at 0, 31, 38, 41, 50 and 62, each with
    // its length byte first.
    void studentLayout()
    {
        TStudentRec r = zeroStudent();
        r.FIO.setText("Иванов И.И.");
        r.Shifr.setText("123456");
        setNewStudentValues(r);
        const QByteArray b = bytesOf(r);
        QCOMPARE(b.size(), 73);
        QCOMPARE(b.mid(0, 12), hex("0BC8E2E0EDEEE220C82EC82E"));
        QCOMPARE(b.mid(31, 7), hex("06313233343536"));
        QCOMPARE(b.mid(38, 3), hex("013000"));
        QCOMPARE(b.mid(41, 9), hex("08EDE520E7E0F7E5F2"));
        // Six two-byte mark fields follow one another from offset 50, each holding the open mark
        // after setNewStudentValues.
        QCOMPARE(b.mid(50, 12), hex("012D012D012D012D012D012D"));
        QCOMPARE(b.mid(62, 11), QByteArray(11, '\0'));
        // allMarksMeasured is true only when every one of the six marks is the measured mark;
        // setting a single mark back to a space makes it false again.
        QVERIFY(!allMarksMeasured(r));
        for (int m = 1; m <= 6; ++m)
            r.mark(m).setText("+");
        QVERIFY(allMarksMeasured(r));
        r.Mark3.setText(" ");
        QVERIFY(!allMarksMeasured(r));
    }

    // Fills the record with 0xAA so that any byte the stores leave alone stays visible in the
    // comparison.
    void questionLayout()
    {
        TQuestionRec q;
        std::memset(&q, 0xAA, sizeof q);
        q.Number = 15;
        q.RightAnswer = -2;
        q.Question.setText("Что?");
        for (int a = 1; a <= 4; ++a)
            q.answer(a).setText(std::string(300, char('0' + a)));
        const QByteArray b = bytesOf(q);
        // 1288 bytes: two four-byte numbers stored least significant byte first, then five
        // 256-byte short strings, the question and four answers.
        QCOMPARE(b.size(), 1288);
        // The byte after the four stored question characters still holds the 0xAA fill.
        QCOMPARE(b.mid(0, 8), hex("0F000000FEFFFFFF"));
        QCOMPARE(b.mid(8, 6), hex("04D7F2EE3FAA"));
        for (int a = 1; a <= 4; ++a) {
            // Answer a starts at 8 + 256·a; for a = 1 that is 264, and the 300 characters stored
            // there are cut to 255 with a length byte of 255.
            QCOMPARE(quint8(b[8 + 256 * a]), quint8(255)); // cut to 255
            QCOMPARE(b.mid(8 + 256 * a + 1, 255), QByteArray(255, char('0' + a)));
        }
    }

    // The file holds one whole 73-byte record plus 40 bytes of a second one, which makes 113 bytes
    // in all.
    void foreignWriterGarbageReadsBack()
    {
        // A record as another writer leaves it: leftovers behind every length byte.
        QByteArray raw(73, char(0xCC));
        auto put = [&](int at, const QByteArray &s) { raw.replace(at, s.size(), s); };
        put(0, hex("03C8E2E0"));
        put(31, hex("03313233"));
        put(38, hex("0137"));
        put(41, hex("05E7E0F765F2"));
        for (int m = 0; m < 6; ++m)
            put(50 + 2 * m, hex("012B"));
        put(62, hex("09E2FBEFEEEBEDE5EDE0"));
        labtest::writeBytes(QStringLiteral("Students.DAT"), raw + raw.left(40));

        RecordFile f;
        f.bind(kStudentsFile);
        f.openExisting(kStudentRecSize);
        // The count is the file size divided by the record size with the remainder dropped: 113 /
        // 73 gives 1.
        QCOMPARE(f.recordCount(), 1); // the partial record is not counted
        TStudentRec r;
        f.read(&r);
        QCOMPARE(r.FIO.text(), std::string("Ива"));
        QCOMPARE(r.Shifr.text(), std::string("123"));
        QCOMPARE(r.Result.text(), std::string(words::kCredited));
        QVERIFY(allMarksMeasured(r));
        QCOMPARE(r.Done.text(), std::string(words::kWorkDone));
        // Reading copies all 73 bytes as they are, the filler behind each text included.
        QCOMPARE(bytesOf(r), raw); // nothing cleared
        // After the whole record is read, the 40 bytes that remain are too few for another record,
        // so the read fails with the read-beyond-end code.
        QCOMPARE(codeOf([&] { f.read(&r); }), int(kReadBeyondEnd));
        // Writing at the end overwrites the partial record from its start.
        f.seek(1);
        f.write(&r);
        QCOMPARE(labtest::readBytes(QStringLiteral("Students.DAT")), raw + raw);
    }

    // Record positions count records, not bytes; an empty file starts with the position at its
    // end.
    void positionsAndCount()
    {
        RecordFile f;
        f.bind(kStudentsFile);
        f.createOrEmpty(kStudentRecSize);
        QCOMPARE(f.recordCount(), 0);
        QVERIFY(f.eof());
        TStudentRec r = zeroStudent();
        QCOMPARE(codeOf([&] { f.read(&r); }), int(kReadBeyondEnd));
        for (int i = 0; i < 3; ++i) {
            r.Shifr.setText(std::to_string(i));
            f.write(&r);
        }
        // Three writes leave the position just past the last one, at 3.
        QCOMPARE(f.position(), 3);
        f.seek(f.position() - 1); // step back onto the record just written
        TStudentRec back;
        f.read(&back);
        QCOMPARE(bytesOf(back), bytesOf(r));
        f.seek(3); // the end: a write there appends
        f.write(&r);
        QCOMPARE(f.recordCount(), 4);
        f.seek(10); // not compared with the count
        QCOMPARE(f.position(), 10);
        QCOMPARE(codeOf([&] { f.read(&r); }), int(kReadBeyondEnd));
        f.seek(2);
        // Truncation cuts the file at the current position, two records here, and leaves the
        // position at the new end.
        f.truncate();
        QCOMPARE(f.recordCount(), 2);
        QVERIFY(f.eof());
        f.close();
        // The file holds whole records only after truncation: 2 × 73 = 146 bytes.
        QCOMPARE(QFileInfo(QStringLiteral("Students.DAT")).size(), 2 * 73);
    }

    // b is opened before a writes anything, yet it counts and reads what a wrote, so neither
    // handle caches the file's size or contents.
    void twoHandlesSeeEachOther()
    {
        RecordFile a, b;
        a.bind(kStudentsFile);
        a.createOrEmpty(kStudentRecSize);
        b.bind(kStudentsFile);
        b.openExisting(kStudentRecSize);
        TStudentRec r = zeroStudent();
        r.Shifr.setText("777");
        a.write(&r);
        QCOMPARE(b.recordCount(), 1); // asked of the system each time
        TStudentRec seen;
        b.read(&seen);
        QCOMPARE(bytesOf(seen), bytesOf(r));
    }

    // Each row is one operation on a fresh, unbound file variable, with the code and the message
    // text it must fail with.
    void errors_data()
    {
        QTest::addColumn<std::function<void(RecordFile &)>>("op");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        using Op = std::function<void(RecordFile &)>;
        TStudentRec *buf = new TStudentRec(); // lives for the test run
        QTest::newRow("missing file") << Op([](RecordFile &f) { f.bind("Qest.txt"); f.openExisting(1288); })
                                      << 2 << "File not found";
        QTest::newRow("missing folder") << Op([](RecordFile &f) { f.bind("nowhere/Qest.txt"); f.openExisting(1288); })
                                        << 3 << "Invalid filename";
        QTest::newRow("a file as a folder") << Op([](RecordFile &f) {
            labtest::writeBytes(QStringLiteral("plain"), "x");
            f.bind("plain/Qest.txt");
            f.openExisting(1288);
        }) << 3 << "Invalid filename";
        QTest::newRow("read-only journal") << Op([](RecordFile &f) {
            labtest::writeBytes(QStringLiteral("Students.DAT"), QByteArray());
            QVERIFY(labtest::setReadOnly(QStringLiteral("Students.DAT"), true));
            f.bind(kStudentsFile);
            f.openExisting(73);
        }) << 5 << "File access denied";
        // Binding only names the file; read, write, seek, count and close all fail with 103 until
        // an open succeeds, and the same code comes from a second close.
        QTest::newRow("not open: read") << Op([buf](RecordFile &f) { f.bind(kStudentsFile); f.read(buf); })
                                        << 103 << "I/O error 103";
        QTest::newRow("not open: write") << Op([buf](RecordFile &f) { f.write(buf); }) << 103 << "I/O error 103";
        QTest::newRow("not open: seek") << Op([](RecordFile &f) { f.seek(0); }) << 103 << "I/O error 103";
        QTest::newRow("not open: count") << Op([](RecordFile &f) { f.recordCount(); }) << 103 << "I/O error 103";
        QTest::newRow("not open: close") << Op([](RecordFile &f) { f.close(); }) << 103 << "I/O error 103";
        QTest::newRow("closed twice") << Op([](RecordFile &f) {
            f.bind(kStudentsFile);
            f.createOrEmpty(73);
            f.close();
            f.close();
        }) << 103 << "I/O error 103";
        QTest::newRow("read at the end") << Op([buf](RecordFile &f) {
            f.bind(kStudentsFile);
            f.createOrEmpty(73);
            f.read(buf);
        }) << 100 << "Read beyond end of file";
    }
    // The op gets the fresh variable by reference and must throw; a row that throws nothing fails
    // the test.
    void errors()
    {
        QFETCH(std::function<void(RecordFile &)>, op);
        QFETCH(int, code);
        QFETCH(QString, text);
        RecordFile f;
        try {
            op(f);
            QFAIL("no error");
        } catch (const EInOutError &e) {
            QCOMPARE(e.code(), code);
            QCOMPARE(QString::fromUtf8(e.what()), text);
        }
        // Clears the read-only mark that the read-only row puts on the journal, so the file does
        // not stay read-only after this row.
        if (QFileInfo::exists(QStringLiteral("Students.DAT")))
            labtest::setReadOnly(QStringLiteral("Students.DAT"), false);
    }

    // What stands under the name is no regular file, or holds more records
    // than any lab's journal or question bank: every way of opening refuses it
    // at once, before anything is read or written, with the name and the
    // reason, and the variable stays bound. Up to the bound a file opens.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("recordSize");
        QTest::addColumn<QString>("why"); // empty: opened
        const QString notRegular = QStringLiteral("it is not a regular file");
        const QString journal = QStringLiteral("it holds more than 200000 records, the most that a journal may have");
        const QString questions =
            QStringLiteral("it holds more than 10000 records, the most that a question file may have");
        QTest::newRow("a FIFO as the journal") << "fifo" << 73 << notRegular;
        QTest::newRow("a FIFO as a question file") << "fifo" << 1288 << notRegular;
        QTest::newRow("a link to /dev/zero") << "link to /dev/zero" << 73 << notRegular;
        QTest::newRow("a link to /dev/null") << "link to /dev/null" << 1288 << notRegular;
        QTest::newRow("a link to a FIFO") << "link to other" << 73 << notRegular;
        QTest::newRow("a folder") << "folder" << 73 << notRegular;
        QTest::newRow("200001 journal records") << "records 200001" << 73 << journal;
        QTest::newRow("200000 journal records") << "records 200000" << 73 << QString();
        // A 200000-record journal with a 72-byte tail opens, because the partial record does not
        // count towards the bound.
        QTest::newRow("200000 journal records and a partial one") << "records 200000+72" << 73 << QString();
        QTest::newRow("10001 questions") << "records 10001" << 1288 << questions;
        QTest::newRow("10000 questions") << "records 10000" << 1288 << QString();
        // The bounds apply only to the journal and question record sizes; 300000 records of 10
        // bytes open.
        QTest::newRow("other record sizes have no bound") << "records 300000" << 10 << QString();
    }
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, recordSize);
        QFETCH(QString, why);
        const QString name = QStringLiteral("data");
        if (kind == QLatin1String("link to other"))
            QCOMPARE(::mkfifo("other", 0600), 0);
        QVERIFY(labtest::plantFile(name, kind, recordSize));
        const qint64 size = QFileInfo(name).size();
        // Emptying a regular file is what create-or-empty is for; anything else is refused by it too.
        const bool regular = kind.startsWith(QLatin1String("records"));
        using Open = void (RecordFile::*)(std::size_t);
        // Opening an existing file and open-or-create are tried on every kind; create-or-empty is
        // tried only on the kinds that are not regular files, since on a regular file it would
        // empty the data this test measures.
        std::vector<Open> opens{&RecordFile::openExisting, &RecordFile::openOrCreate};
        if (!regular)
            opens.push_back(&RecordFile::createOrEmpty);
        for (const Open open : opens) {
            RecordFile f;
            f.bind("data");
            try {
                (f.*open)(std::size_t(recordSize));
                // A file within its bound opens, and both counts give its size divided by the
                // record size.
                QVERIFY2(why.isEmpty(), "not refused");
                QCOMPARE(f.recordCount(), size / recordSize);
                QCOMPARE(f.recordCountWithinBound(), size / recordSize);
            } catch (const EFileRefused &e) {
                QVERIFY2(!why.isEmpty(), e.what());
                QCOMPARE(e.code(), int(kAccessDenied));
                // The message carries the full path from the current folder and the reason; the
                // code is the access-denied one.
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot open file %1/data: %2").arg(QDir::currentPath(), why));
                // A refused open leaves the variable closed but still bound to the same name.
                QVERIFY(!f.isOpen());
                QCOMPARE(f.name(), std::string("data"));
            }
            // No way of opening, whether refused or not, changes the file's size.
            QCOMPARE(QFileInfo(name).size(), size);
        }
    }

    // A file opened within its bound can grow past it while it is open (a
    // careless copy into the same file): a step that reads the whole file is
    // refused then, before it reads; a step on one record goes on.
    void fileGrownPastItsBound_data()
    {
        QTest::addColumn<int>("recordSize");
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("why");
        QTest::newRow("journal") << 73 << 200000
                                 << "it holds more than 200000 records, the most that a journal may have";
        QTest::newRow("question file") << 1288 << 10000
                                       << "it holds more than 10000 records, the most that a question file may have";
    }
    // The file starts exactly at its bound, so the open succeeds, and then grows by one record
    // behind the open handle.
    void fileGrownPastItsBound()
    {
        QFETCH(int, recordSize);
        QFETCH(int, bound);
        QFETCH(QString, why);
        QVERIFY(labtest::plantFile(QStringLiteral("data"), QStringLiteral("records %1").arg(bound), recordSize));
        RecordFile f;
        f.bind("data");
        f.openExisting(std::size_t(recordSize));
        QCOMPARE(f.recordCountWithinBound(), bound);
        // Growing by resize fills the new record with zero bytes, for example 200001 × 73 bytes
        // for the journal.
        QVERIFY(QFile(QStringLiteral("data")).resize(qint64(bound + 1) * recordSize));
        try {
            f.recordCountWithinBound();
            QFAIL("not refused");
        } catch (const EFileRefused &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot read file %1/data: %2").arg(QDir::currentPath(), why));
        }
        // The plain count is not bounded: it still reports bound + 1 records.
        QCOMPARE(f.recordCount(), bound + 1);
        f.seek(bound);
        std::vector<char> rec(std::size_t(recordSize), 'x');
        f.read(rec.data());
        // A single-record read at the last position still works and returns the zeros that the
        // resize added.
        QCOMPARE(rec, std::vector<char>(std::size_t(recordSize), '\0'));
    }

    // After a failed open the variable keeps its name, so a later open needs no new bind.
    void failedOpenLeavesItBound()
    {
        RecordFile f;
        f.bind("Qest.txt");
        QCOMPARE(codeOf([&] { f.openExisting(1288); }), 2);
        QVERIFY(!f.isOpen());
        labtest::writeBytes(QStringLiteral("Qest.txt"), QByteArray(1288, 'q'));
        f.openExisting(1288);
        QCOMPARE(f.recordCount(), 1);
    }

    // Known codes map to fixed texts; a code without a text falls back to "I/O error" followed by
    // the number.
    void otherCodes()
    {
        QCOMPARE(QString::fromStdString(ioErrorText(4)), QStringLiteral("Too many open files"));
        QCOMPARE(QString::fromStdString(ioErrorText(101)), QStringLiteral("Disk full"));
        QCOMPARE(QString::fromStdString(ioErrorText(106)), QStringLiteral("Invalid numeric input"));
        QCOMPARE(QString::fromStdString(ioErrorText(32)), QStringLiteral("I/O error 32"));
    }

    // Writes one whole record first so that the limited write starts at byte 73.
    void shortWriteIsDiskFull()
    {
        RecordFile f;
        f.bind(kStudentsFile);
        f.createOrEmpty(kStudentRecSize);
        TStudentRec r = zeroStudent();
        f.write(&r);

        // Let the file grow by 30 bytes only: the next record goes through in part.
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, writing past the file-size limit returns a short write instead of
        // ending the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // The limit lets the file reach 103 bytes, so the second record's 73 bytes can only go 30
        // of the way.
        small.rlim_cur = 73 + 30;
        setrlimit(RLIMIT_FSIZE, &small);
        const int code = codeOf([&] { f.write(&r); });
        // The old limit and signal handler are restored before any comparison, so a failing
        // compare does not leave them set for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(code, int(kDiskFull));
        QCOMPARE(QFileInfo(QStringLiteral("Students.DAT")).size(), 73 + 30);
        // The file now holds 103 bytes; 103 / 73 gives one whole record.
        QCOMPARE(f.recordCount(), 1); // the partial record is not counted
    }

    // Both handles are opened before either one takes a lock.
    void exclusiveLockExcludesASecondHandle()
    {
        RecordFile a, b;
        a.bind(kStudentsFile);
        a.createOrEmpty(kStudentRecSize);
        b.bind(kStudentsFile);
        b.openExisting(kStudentRecSize);
        a.lock(LockKind::Exclusive);
        // A second handle's shared lock must wait; test without blocking.
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        // A separate open gives a new open file description, and OFD locks belong to the
        // description, so this probe conflicts with a's lock even inside one process.
        const int fd = ::open("Students.DAT", O_RDWR);
        // F_OFD_SETLK does not wait: with l_start and l_len at zero it asks for a read lock on the
        // whole file and fails at once while the exclusive lock is held.
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &fl), -1);
        a.unlock();
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &fl), 0);
        ::close(fd);
        // Closing the probe dropped its read lock, and after a's unlock b's shared lock is
        // granted.
        b.lock(LockKind::Shared);
        b.unlock();
    }

    // dataPath joins the current folder, a slash and the name, and fileExists is true only for a
    // regular file.
    void pathsFromTheCurrentFolder()
    {
        QCOMPARE(QString::fromStdString(dataPath("Qest.txt")), QDir::currentPath() + QStringLiteral("/Qest.txt"));
        QVERIFY(!fileExists("Qest.txt"));
        QDir().mkdir(QStringLiteral("Students.DAT"));
        QVERIFY(!fileExists(kStudentsFile)); // a folder does not count
        const QString here = QDir::currentPath();
        QDir::setCurrent(QStringLiteral("/"));
        // At the root the join gives a doubled slash, which the system still resolves to the same
        // folder.
        QCOMPARE(QString::fromStdString(dataPath("etc")), QStringLiteral("//etc"));
        QVERIFY(QFileInfo(QString::fromStdString(dataPath("etc"))).isDir()); // the doubled separator works
        QDir::setCurrent(here);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
