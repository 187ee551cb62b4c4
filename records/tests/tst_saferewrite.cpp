// The whole-file rewrite: the new content in place in the same file, a full
// disk or a file-size limit that leaves the file as it was, the copy that an
// interrupted rewrite leaves and its restore, a lab folder closed to new files,
// and the exclusive lock held while it runs. The faults are real: a small tmpfs,
// RLIMIT_FSIZE, a killed process, an unprivileged user.
#include "diskfaults.h"
#include "labtest.h"
#include "records/recordfile.h"
#include "records/saferewrite.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace records;

namespace {

constexpr std::size_t kSize = 8;
constexpr int kPage = 4096;

// n records of kSize bytes, each filled with one letter from `first` on.
QByteArray recordsOf(int n, char first)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(kSize, char(first + i % 26));
    return out;
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.rewrite*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

QString copyBeside(const QString &path, bool partial = false)
{
    const CopyNames names = copyNamesBeside(QFile::encodeName(path).toStdString());
    return QFile::decodeName((partial ? names.partial : names.complete).c_str());
}

QString copyInSpareFolder(const QString &path)
{
    return QFile::decodeName(copyNamesInSpareFolder(QFile::encodeName(path).toStdString()).complete.c_str());
}

int errorCodeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ERewriteFailed &) {
        return -1;
    } catch (const EInOutError &e) {
        return e.code();
    }
    return 0;
}

} // namespace

class TestSafeRewrite : public QObject {
    Q_OBJECT

    std::unique_ptr<labtest::ScopedLabFolder> lab;
    RecordFile file;
    struct sigaction oldSigxfsz {};

    void openWith(const QString &path, const QByteArray &content)
    {
        QVERIFY(labtest::writeBytes(path, content));
        file.bind(QFile::encodeName(path).toStdString());
        file.openExisting(kSize);
    }
    void openWith(const QByteArray &content) { openWith(lab->file(QStringLiteral("data.bin")), content); }

private slots:
    void init()
    {
        lab = std::make_unique<labtest::ScopedLabFolder>();
        ::sigaction(SIGXFSZ, nullptr, &oldSigxfsz);
    }
    void cleanup()
    {
        ::sigaction(SIGXFSZ, &oldSigxfsz, nullptr);
        setSpareCopyFolder({});
        if (file.isOpen())
            file.close();
        lab.reset();
    }

    void rewritesInPlace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("unchangedBefore");
        QTest::newRow("grows by one") << recordsOf(5, 'a') << recordsOf(6, 'k') << 0;
        QTest::newRow("shrinks by one") << recordsOf(5, 'a') << recordsOf(4, 'k') << 0;
        QTest::newRow("to empty") << recordsOf(3, 'a') << QByteArray() << 0;
        QTest::newRow("empty to three") << QByteArray() << recordsOf(3, 'k') << 0;
        QTest::newRow("tail only") << recordsOf(5, 'a') << recordsOf(2, 'a') + recordsOf(2, 'x') << 2;
        QTest::newRow("partial record cut away") << recordsOf(2, 'a') + "abc" << recordsOf(2, 'k') << 0;
        QTest::newRow("unchanged past the old end")
            << recordsOf(2, 'a') << recordsOf(2, 'a') + recordsOf(3, 'x') << 4;
    }
    void rewritesInPlace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, unchangedBefore);
        openWith(before);
        const ino_t inode = inodeOf(lab->file(QStringLiteral("data.bin")));

        WholeFileRewrite(file).rewrite(after.constData(), after.size() / kSize, unchangedBefore);

        QCOMPARE(labtest::readBytes(lab->file(QStringLiteral("data.bin"))), after);
        QCOMPARE(inodeOf(lab->file(QStringLiteral("data.bin"))), inode);
        QCOMPARE(file.position(), std::int64_t(after.size() / kSize));
        QCOMPARE(copiesIn(lab->path()), QStringList());
        // The lock is gone with the rewrite: another handle takes it at once.
        RecordFile other;
        other.bind("data.bin");
        other.openExisting(kSize);
        other.lock(LockKind::Exclusive);
    }

    // The file grows from one page to two. Whatever runs out, the rewrite fails
    // with "Disk full" before the file is touched, leaves no copy, and goes
    // through once there is room again.
    void fullDiskLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no room to grow the file") << QStringLiteral("disk:2");
        QTest::newRow("no room for the copy") << QStringLiteral("disk:1");
        QTest::newRow("file-size limit") << QStringLiteral("limit");
    }
    void fullDiskLeavesTheFileAsItWas()
    {
        QFETCH(QString, fault);
        labtest::SmallDisk disk(64);
        if (!disk.ok())
            QSKIP(qPrintable(disk.error()));
        const QString path = disk.file(QStringLiteral("data.bin"));
        const QByteArray before = recordsOf(kPage / kSize, 'a');
        const QByteArray after = recordsOf(2 * kPage / kSize, 'k');
        openWith(path, before);
        const ino_t inode = inodeOf(path);

        records::ignoreFileSizeSignal(); // as both programs do at their start
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        int code = 0;
        if (fault.startsWith(QLatin1String("disk:"))) {
            QVERIFY(disk.leaveFree(fault.mid(5).toInt() * kPage));
            code = errorCodeOf([&] { rewriteWholeFile(file, after.constData(), after.size() / kSize); });
        } else {
            struct rlimit small = old;
            small.rlim_cur = kPage + 100;
            ::setrlimit(RLIMIT_FSIZE, &small);
            code = errorCodeOf([&] { rewriteWholeFile(file, after.constData(), after.size() / kSize); });
            ::setrlimit(RLIMIT_FSIZE, &old);
        }
        QCOMPARE(code, int(kDiskFull));
        QCOMPARE(labtest::readBytes(path), before);
        QCOMPARE(copiesIn(disk.path()), QStringList());
        QVERIFY(file.isOpen());

        disk.removeFiller();
        rewriteWholeFile(file, after.constData(), after.size() / kSize);
        QCOMPARE(labtest::readBytes(path), after);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(copiesIn(disk.path()), QStringList());
    }

    // A rewrite killed while it writes its copy leaves the file untouched and a
    // partial copy, which the next look for leftovers removes and never offers.
    void killedWhileWritingTheCopy()
    {
        const QString path = lab->file(QStringLiteral("data.bin"));
        QVERIFY(labtest::writeBytes(path, recordsOf(5, 'a')));
        labtest::OpenGate gate({lab->path()}, QStringLiteral(".rewrite.part"),
                               [](const QString &, pid_t opener) { ::kill(opener, SIGKILL); });
        if (!gate.ok())
            QSKIP(qPrintable(gate.error()));
        const pid_t child = ::fork();
        if (child == 0) {
            RecordFile f;
            f.bind(QFile::encodeName(path).toStdString());
            f.openExisting(kSize);
            const QByteArray after = recordsOf(7, 'k');
            rewriteWholeFile(f, after.constData(), 7);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(labtest::readBytes(path), recordsOf(5, 'a'));
        QCOMPARE(copiesIn(lab->path()), QStringList{QStringLiteral("data.bin.rewrite.part")});

        openWith(recordsOf(5, 'a'));
        const LeftoverCopy left = findLeftoverCopy(file);
        QCOMPARE(QString::fromStdString(left.path), QString());
        QCOMPARE(copiesIn(lab->path()), QStringList());
    }

    // The complete copy that a rewrite stopped in its in-place part leaves, in
    // the lab folder or in the spare folder: found with its record count, and
    // restored into the same file, after which no copy is left.
    void leftoverCopyIsFoundAndRestored_data()
    {
        QTest::addColumn<bool>("inSpareFolder");
        QTest::newRow("beside the file") << false;
        QTest::newRow("in the spare folder") << true;
    }
    void leftoverCopyIsFoundAndRestored()
    {
        QFETCH(bool, inSpareFolder);
        const QString spare = lab->file(QStringLiteral("data/korvel"));
        setSpareCopyFolder(QFile::encodeName(spare).toStdString());
        QVERIFY(QDir().mkpath(spare));
        const QString path = lab->file(QStringLiteral("data.bin"));
        // Killed after three of six new records: the file is mixed.
        const QByteArray copy = recordsOf(6, 'k');
        const QString copyPath = inSpareFolder ? copyInSpareFolder(path) : copyBeside(path);
        QVERIFY(labtest::writeBytes(copyPath, copy));
        QVERIFY(labtest::writeBytes(copyPath + QStringLiteral(".part"), "half"));
        openWith(copy.left(3 * kSize) + recordsOf(2, 'd'));
        const ino_t inode = inodeOf(path);

        const LeftoverCopy left = findLeftoverCopy(file);
        QCOMPARE(QString::fromStdString(left.path), copyPath);
        QCOMPARE(left.records, std::int64_t(6));
        QCOMPARE(copiesIn(QFileInfo(copyPath).path()), QStringList{QFileInfo(copyPath).fileName()});

        restoreLeftoverCopy(file, left.path);
        QCOMPARE(labtest::readBytes(path), copy);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(copiesIn(lab->path()), QStringList());
        QCOMPARE(copiesIn(spare), QStringList());
        QCOMPARE(QString::fromStdString(findLeftoverCopy(file).path), QString());
    }

    // One copy name per file: an earlier copy is replaced, never a second one
    // made beside it, and a successful rewrite leaves none.
    void oneCopyNamePerFile()
    {
        openWith(recordsOf(2, 'a'));
        const QString path = lab->file(QStringLiteral("data.bin"));
        QVERIFY(labtest::writeBytes(copyBeside(path), recordsOf(4, 'x')));
        QVERIFY(labtest::writeBytes(copyBeside(path, true), "half"));
        QStringList seen;
        {
            labtest::OpenGate gate({lab->path()}, QStringLiteral(".rewrite.part"),
                                   [&](const QString &, pid_t) { seen = copiesIn(lab->path()); });
            if (!gate.ok())
                QSKIP(qPrintable(gate.error()));
            const QByteArray after = recordsOf(3, 'k');
            rewriteWholeFile(file, after.constData(), 3);
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("data.bin.rewrite"), QStringLiteral("data.bin.rewrite.part")}));
        QCOMPARE(labtest::readBytes(path), recordsOf(3, 'k'));
        QCOMPARE(copiesIn(lab->path()), QStringList());
    }

    // A lab folder that refuses new files while its data file is writable (the
    // rewrite runs as an unprivileged user): the copy goes to the spare folder,
    // made when first needed, and the rewrite goes through.
    void folderClosedToNewFiles_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("open folder: the copy beside the file") << false;
        QTest::newRow("closed folder: the copy in the spare folder") << true;
    }
    void folderClosedToNewFiles()
    {
        QFETCH(bool, closed);
        constexpr uid_t kNobody = 65534;
        QVERIFY(::chmod(QFile::encodeName(lab->path()).constData(), 0755) == 0);
        const QString folder = lab->file(QStringLiteral("lab"));
        const QString path = folder + QStringLiteral("/data.bin");
        const QString spare = lab->file(QStringLiteral("home/korvel"));
        QVERIFY(QDir().mkpath(lab->file(QStringLiteral("home"))));
        QVERIFY(::chmod(QFile::encodeName(lab->file(QStringLiteral("home"))).constData(), 0777) == 0);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(labtest::writeBytes(path, recordsOf(5, 'a')));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), closed ? 0555 : 0777) == 0);
        setSpareCopyFolder(QFile::encodeName(spare).toStdString());

        // Where the partial copy is opened in the lab folder; the spare folder
        // is not there yet to be watched, it is made by the rewrite.
        QString seen;
        labtest::OpenGate gate({folder}, QStringLiteral(".rewrite.part"),
                               [&](const QString &opened, pid_t) { seen = opened; });
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(100);
            RecordFile f;
            f.bind(QFile::encodeName(path).toStdString());
            const QByteArray after = recordsOf(7, 'k');
            const int code = errorCodeOf([&] {
                f.openExisting(kSize);
                rewriteWholeFile(f, after.constData(), 7);
            });
            ::_exit(code < 0 ? 101 : code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(labtest::readBytes(path), recordsOf(7, 'k'));
        QCOMPARE(copiesIn(folder), QStringList());
        QCOMPARE(QFileInfo::exists(spare), closed);
        if (closed)
            QCOMPARE(copiesIn(spare), QStringList());
        if (gate.ok())
            QCOMPARE(seen, closed ? QString() : copyBeside(path, true));
    }

    // A reader with the shared lock never sees the rewrite at work: held at the
    // creation of its copy, the rewrite already has the exclusive lock.
    void holdsTheExclusiveLockWhileWriting()
    {
        openWith(recordsOf(3, 'a'));
        const int probe = ::open("data.bin", O_RDONLY | O_CLOEXEC);
        QVERIFY(probe >= 0);
        short seen = F_UNLCK;
        {
            labtest::OpenGate gate({lab->path()}, QStringLiteral(".rewrite.part"), [&](const QString &, pid_t) {
                struct flock fl {};
                fl.l_type = F_RDLCK;
                fl.l_whence = SEEK_SET;
                ::fcntl(probe, F_OFD_GETLK, &fl);
                seen = fl.l_type;
            });
            if (!gate.ok()) {
                ::close(probe);
                QSKIP(qPrintable(gate.error()));
            }
            const QByteArray after = recordsOf(3, 'k');
            rewriteWholeFile(file, after.constData(), 3);
        }
        ::close(probe);
        QCOMPARE(seen, short(F_WRLCK));
    }

    void closedFileFails()
    {
        file.bind("data.bin");
        const QByteArray after = recordsOf(1, 'k');
        QCOMPARE(errorCodeOf([&] { rewriteWholeFile(file, after.constData(), 1); }), int(kFileNotOpen));
        QVERIFY(!QFile::exists(lab->file(QStringLiteral("data.bin"))));
        QCOMPARE(copiesIn(lab->path()), QStringList());
    }
};

QTEST_MAIN(TestSafeRewrite)
#include "tst_saferewrite.moc"
