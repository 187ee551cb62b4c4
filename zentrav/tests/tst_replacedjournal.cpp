// Another program renames a new "Students.DAT" over the journal (a file
// manager's restore of a backup, a synchronising tool) while Zentrav has the
// journal open: the registration, waiting for the journal's lock meanwhile,
// and the test's verdict written at its end both go into the file that holds
// the name now; the removed file is not written.
#include "testpagefixture.h"

#include "otherprogramlock.h"

#include <atomic>
#include <cstdio>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace pagetest;
using records::TStudentRec;

namespace {

const char kName[] = "Новиков Н.Н.";

bool waitsForALock(pid_t tid)
{
    const QByteArray s = labtest::readBytes(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    return s.split(' ').value(0).toLong() == SYS_fcntl;
}

} // namespace

class TestReplacedJournal : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPage> page;

    QString journalPath() const { return page->folder.file(QString::fromLatin1(records::kStudentsFile)); }
    QString removedPath() const { return page->folder.file(QStringLiteral("removed.DAT")); }

    // The other program's step: the journal as it was stays reachable as
    // "removed.DAT", and `recs` take the name in one rename.
    bool renameOver(const QList<TStudentRec> &recs)
    {
        const QString next = page->folder.file(QStringLiteral("backup.DAT"));
        return labtest::writeBytes(next, fileOf(recs))
               && ::link(QFile::encodeName(journalPath()).constData(), QFile::encodeName(removedPath()).constData()) == 0
               && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(journalPath()).constData()) == 0;
    }

public:
    static void initMain() { toolkit::prepareBrowserEngine(); }

private slots:
    void init() { page = std::make_unique<TestPage>(); }
    void cleanup() { page.reset(); }

    // The registration has opened the journal and waits for its lock, which
    // another program holds while the journal is replaced.
    void registrationWhileTheJournalIsReplaced()
    {
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec b = student("Петров П.П.", "222", 0x22);
        page->writeJournal({a});
        page->open();
        const pid_t gui = static_cast<pid_t>(::syscall(SYS_gettid));
        labtest::OtherProgramLock holder(journalPath());
        QVERIFY(holder.held());
        std::atomic<bool> done{false};
        bool renamed = false;
        std::thread other([&] {
            while (!waitsForALock(gui) && !done)
                std::this_thread::yield();
            renamed = renameOver({a, b});
            holder.release();
        });

        page->registerAs(u(kName), QStringLiteral("333"));
        done = true;
        other.join();
        QVERIFY(renamed);

        QCOMPARE(page->dialogs.texts(), QStringList());
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("1_2"));
        TStudentRec appended = b;
        appended.Shifr.setText("333");
        appended.FIO.setText(kName);
        records::setNewStudentValues(appended);
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{a, b, appended}));
        QCOMPARE(page->form->StudFile.position(), 2);
        QCOMPARE(labtest::readBytes(removedPath()), fileOf(QList<TStudentRec>{a}));
    }

    // The journal is replaced during the test by one where the teacher moved
    // and renamed the student: the verdict goes to the student's record there,
    // under the name the new file gives.
    void verdictAfterTheJournalWasReplaced()
    {
        const TStudentRec a = student("Иванов И.И.", "111", 0x11);
        const TStudentRec b = student("Петров П.П.", "222", 0x22);
        page->writeJournal({a, b});
        page->open();
        page->startTest(QStringLiteral("222"));
        QCOMPARE(page->form->StudFile.position(), 1);
        for (int n = 1; n <= 9; ++n)
            page->ok();
        TStudentRec renamed = b;
        renamed.FIO.setText("Петрова П.П.");
        QVERIFY(renameOver({renamed, a}));
        page->ok();

        TStudentRec expected = renamed;
        expected.Score.setText("10");
        expected.Result.setText(records::words::kCredited);
        QCOMPARE(page->journal(), fileOf(QList<TStudentRec>{expected, a}));
        QCOMPARE(page->form->StudFile.position(), 0);
        QCOMPARE(labtest::readBytes(removedPath()), fileOf(QList<TStudentRec>{a, b}));
        QCOMPARE(page->Nb1()->activePage(), QStringLiteral("3"));
    }
};

QTEST_MAIN(TestReplacedJournal)
#include "tst_replacedjournal.moc"
