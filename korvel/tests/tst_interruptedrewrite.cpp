// Korvel stopped for real in the middle of "Записать" or "Удалить" (its save
// runs in a child process that is killed once the complete copy stands, or cut
// off by a file-size limit in the middle of its in-place write), then Zentrav
// registers a student and writes back another's score, as a program of its own
// through records/ (its registration and write-back). Nothing Zentrav wrote is
// lost and nothing is there twice: Zentrav's first lock completes the save
// first; where the lab folder is closed after the crash the completed copy is
// never applied again, at any later start; and where the copy had to go to
// Korvel's data folder (out of Zentrav's sight), Korvel's next entry merges it
// with what Zentrav wrote meanwhile.
#include "korveltest.h"

#include "interruption.h"
#include "korvel/restorecopy.h"
#include "records/datafiles.h"
#include "records/saferewrite.h"
#include "records/studentjournal.h"

#include <QPushButton>

#include <sys/stat.h>

using korveltest::student;
using korveltest::Window;
using records::TStudentRec;

namespace {

constexpr int kRec = int(records::kStudentRecSize);

const TStudentRec s101 = student(QStringLiteral("101"), QStringLiteral("Студент 0"));
const TStudentRec s102 = student(QStringLiteral("102"), QStringLiteral("Студент 1"));
const TStudentRec s103 = student(QStringLiteral("103"), QStringLiteral("Студент 2"));

QByteArray bytesOf(std::initializer_list<TStudentRec> recs)
{
    return korveltest::bytesOfAll(std::vector<TStudentRec>(recs));
}

TStudentRec recordAt(const QByteArray &bytes, int i)
{
    TStudentRec r;
    std::memcpy(&r, bytes.constData() + i * kRec, sizeof r);
    return r;
}

// Registration's new record for 104, over the last record its search read.
TStudentRec registered104(TStudentRec lastRead)
{
    lastRead.Shifr.setText("104");
    lastRead.FIO.setText("Новиков Н.Н.");
    records::setNewStudentValues(lastRead);
    return lastRead;
}

// A returning student's test result and first mark.
TStudentRec tested(TStudentRec r)
{
    r.Score.setText("5");
    r.Result.setText(records::words::kCredited);
    r.Mark1.setText(records::words::kMarkMeasured);
    return r;
}

// The teacher's correction of 103's score: two characters, so that the field's
// bytes are the text's.
TStudentRec corrected(TStudentRec r)
{
    r.Score.setText("10");
    return r;
}

// Zentrav as a program of its own, which knows nothing of Korvel's data
// folder: a new student 104 registers, then the returning 102 is found, tested
// and written back. 0 when both went through.
int zentravWrites(bool asNobody)
{
    return labtest::runInChild([] {
        records::setSpareCopyFolder({});
        try {
            records::RecordFile z;
            z.bind(records::kStudentsFile);
            records::openJournal(z);
            TStudentRec rec{};
            records::registerStudent(z, 104, rec, [](TStudentRec &r) { r = registered104(r); });
            records::RecordFile y;
            y.bind(records::kStudentsFile);
            records::openJournal(y);
            if (records::registerStudent(y, 102, rec, [](TStudentRec &) {}) != records::Registration::Found)
                return 1;
            rec = tested(rec);
            records::writeStudentBack(y, rec, records::field::kScore | records::field::kResult | records::field::mark(1));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Zentrav: %s\n", e.what());
            return 2;
        }
        return 0;
    }, asNobody);
}

// One more student, 105, as Zentrav registers it.
int zentravRegisters105(bool asNobody)
{
    return labtest::runInChild([] {
        records::setSpareCopyFolder({});
        try {
            records::RecordFile z;
            z.bind(records::kStudentsFile);
            records::openJournal(z);
            TStudentRec rec{};
            records::registerStudent(z, 105, rec, [](TStudentRec &r) {
                r.Shifr.setText("105");
                r.FIO.setText("Пятый П.П.");
                records::setNewStudentValues(r);
            });
        } catch (const std::exception &) {
            return 2;
        }
        return 0;
    }, asNobody);
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A lab folder with the journal 101, 102, 103 and Korvel's window, whose
// journal tab each Korvel process (the window forked) enters on its own: a
// child shares the parent's open files, and with them their locks.
struct Lab : Window {
    bool edit;
    explicit Lab(bool editNotDelete) : edit(editNotDelete)
    {
        labtest::writeBytes(journal(), bytesOf({s101, s102, s103}));
        setMode(lab.path(), 0777); // programs of an unprivileged user work here too
        setMode(journal(), 0666);
    }
    ~Lab() { setMode(lab.path(), 0700); }
    QString journal() const { return file(QStringLiteral("Students.DAT")); }
    QStringList copies() const
    {
        return QDir(lab.path()).entryList({QStringLiteral("*.rewrite*")}, QDir::Files | QDir::Hidden);
    }
    // The journal "Записать" or "Удалить" writes, and where its in-place write starts.
    QByteArray saved() const { return edit ? bytesOf({s101, s102, corrected(s103)}) : bytesOf({s102, s103}); }
    int firstWritten() const { return edit ? 2 * kRec : 0; }
    // Korvel's session: the tab entered, 103's score corrected and
    // "Записать", or the row of 101 deleted.
    void teacherSaves()
    {
        selectTab(1);
        if (edit) {
            ui->SG1->setCell(3, 3, QStringLiteral("10"));
            ui->btnUpdate1->click();
        } else {
            ui->SG1->setCurrentCell(1, 1);
            dialogs.answers.enqueue(toolkit::DialogButton::Yes);
            ui->btnDelete1->click();
        }
    }

    // Korvel's entering of the tab again, as at its next start, in a child
    // process when asked; the number of boxes it showed.
    int enterAgain(bool asNobody = false)
    {
        return labtest::runInChild([this] {
            selectTab(0);
            selectTab(1);
            return int(dialogs.requests.size());
        }, asNobody);
    }
    QStringList codesInGrid() const
    {
        QStringList out;
        for (int r = 1; r < ui->SG1->rowCount(); ++r)
            out << ui->SG1->cell(1, r);
        return out;
    }
};

} // namespace

class TestInterruptedRewrite : public QObject {
    Q_OBJECT

private slots:
    void init() { records::setSpareCopyFolder(QFile::encodeName(korvel::spareCopyFolder()).toStdString()); }
    void cleanup()
    {
        QDir(korvel::spareCopyFolder()).removeRecursively();
        records::setSpareCopyFolder({});
    }

    void zentravCompletesTheSaveFirst_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("inPlace");
        for (const bool edit : {true, false}) {
            const char *what = edit ? "Записать" : "Удалить";
            QTest::addRow("%s stopped with its copy complete", what) << edit << false;
            QTest::addRow("%s stopped inside its in-place write", what) << edit << true;
        }
    }
    void zentravCompletesTheSaveFirst()
    {
        QFETCH(bool, edit);
        QFETCH(bool, inPlace);
        Lab w(edit);
        const QByteArray before = labtest::readBytes(w.journal());
        const qint64 kept = inPlace ? w.firstWritten() + 40 : -1;
        const labtest::Interruption stop = labtest::interruptRewrite(w.lab.path(), kept, [&] { w.teacherSaves(); });
        if (!stop.refused.isEmpty())
            QSKIP(qPrintable(stop.refused));
        QVERIFY2(stop.ok(), qPrintable(stop.error));
        const QByteArray left = labtest::readBytes(w.journal());
        QCOMPARE(left, inPlace ? w.saved().left(int(kept)) + before.mid(int(kept)) : before);

        QCOMPARE(zentravWrites(false), 0);

        const TStudentRec lastSaved = recordAt(w.saved(), w.saved().size() / kRec - 1);
        const QByteArray expected = edit ? bytesOf({s101, tested(s102), corrected(s103), registered104(lastSaved)})
                                         : bytesOf({tested(s102), s103, registered104(lastSaved)});
        QCOMPARE(labtest::readBytes(w.journal()), expected);
        QCOMPARE(w.copies(), QStringList());
        // Korvel's next start shows the journal as it is, and asks nothing.
        QCOMPARE(w.enterAgain(), 0);
        w.selectTab(0);
        w.selectTab(1);
        QCOMPARE(w.dialogs.texts(), QStringList());
        QCOMPARE(w.codesInGrid(), edit ? korveltest::texts({"101", "102", "103", "104"}) : korveltest::texts({"102", "103", "104"}));
        QCOMPARE(labtest::readBytes(w.journal()), expected);
    }

    // The lab folder closed after the crash, for the users the programs run
    // as: the copy cannot go. Zentrav completes the save and marks the copy
    // spent; neither a later start of Korvel nor the next registration applies
    // it again.
    void copyKeptByAClosedFolderNeverAppliesAgain()
    {
        Lab w(true);
        const qint64 kept = w.firstWritten() + 40;
        const labtest::Interruption stop = labtest::interruptRewrite(w.lab.path(), kept, [&] { w.teacherSaves(); });
        if (!stop.refused.isEmpty())
            QSKIP(qPrintable(stop.refused));
        QVERIFY2(stop.ok(), qPrintable(stop.error));
        QVERIFY(setMode(w.lab.path(), 0555));

        QCOMPARE(zentravWrites(true), 0);
        const QByteArray afterZentrav =
            bytesOf({s101, tested(s102), corrected(s103), registered104(corrected(s103))});
        QCOMPARE(labtest::readBytes(w.journal()), afterZentrav);
        QCOMPARE(w.copies(), QStringList{QStringLiteral("Students.DAT.rewrite")});

        QCOMPARE(w.enterAgain(true), 0);
        QCOMPARE(zentravRegisters105(true), 0);
        const TStudentRec r104 = registered104(corrected(s103));
        TStudentRec r105 = r104;
        r105.Shifr.setText("105");
        r105.FIO.setText("Пятый П.П.");
        records::setNewStudentValues(r105);
        const QByteArray expected = afterZentrav + labtest::bytesOf(r105);
        QCOMPARE(labtest::readBytes(w.journal()), expected);
        QCOMPARE(w.enterAgain(true), 0);
        QCOMPARE(zentravWrites(true), 0); // 104 again: found, not appended; 102 written back as it was
        QCOMPARE(labtest::readBytes(w.journal()), expected);
        QCOMPARE(w.copies(), QStringList{QStringLiteral("Students.DAT.rewrite")});
    }

    // Korvel ran as a user for whom the lab folder is closed: its copy went to
    // its data folder, where Zentrav does not look. Zentrav writes into the
    // half-written journal; Korvel's next entry completes the save merged with it.
    void copyInTheDataFolderMergesWithZentrav_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("Записать") << true;
        QTest::newRow("Удалить") << false;
    }
    void copyInTheDataFolderMergesWithZentrav()
    {
        QFETCH(bool, edit);
        Lab w(edit);
        const QString spare = korvel::spareCopyFolder();
        QVERIFY(QDir().mkpath(spare));
        for (QString folder = spare; folder != QDir::tempPath(); folder = QFileInfo(folder).path())
            QVERIFY(setMode(folder, 0755));
        QVERIFY(setMode(spare, 0777));
        QVERIFY(setMode(w.lab.path(), 0555));
        const QByteArray before = labtest::readBytes(w.journal());
        const qint64 kept = w.firstWritten() + 40;
        const labtest::Interruption stop =
            labtest::interruptRewrite(spare, kept, [&] { w.teacherSaves(); }, true);
        if (!stop.refused.isEmpty())
            QSKIP(qPrintable(stop.refused));
        QVERIFY2(stop.ok(), qPrintable(stop.error));
        const QByteArray left = labtest::readBytes(w.journal());
        QCOMPARE(left, w.saved().left(int(kept)) + before.mid(int(kept)));
        QCOMPARE(QDir(spare).entryList(QDir::Files).size(), 1);

        QCOMPARE(zentravWrites(true), 0);
        QVERIFY(setMode(w.lab.path(), 0777));

        w.selectTab(0);
        w.selectTab(1);
        QCOMPARE(w.dialogs.texts(), QStringList());
        const TStudentRec lastRead = recordAt(left, left.size() / kRec - 1);
        const QByteArray expected = edit ? bytesOf({s101, tested(s102), corrected(s103), registered104(lastRead)})
                                         : bytesOf({tested(s102), s103, registered104(lastRead)});
        QCOMPARE(labtest::readBytes(w.journal()), expected);
        QCOMPARE(QDir(spare).entryList(QDir::Files), QStringList());
        QCOMPARE(w.codesInGrid(), edit ? korveltest::texts({"101", "102", "103", "104"}) : korveltest::texts({"102", "103", "104"}));
    }
};

KORVEL_TEST_MAIN(TestInterruptedRewrite)
#include "tst_interruptedrewrite.moc"
