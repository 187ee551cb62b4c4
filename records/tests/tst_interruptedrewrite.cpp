// A rewrite that stopped for real (a child process killed once its complete
// copy stood, or cut off by a file-size limit in the middle of its in-place
// write) is completed by the next program that locks the file, whatever lock it
// takes, before it reads anything; a copy applies only to the rewrite it was
// made for, also where its folder keeps it after it was spent; and a full disk
// with room for the copy but not for the file's growth leaves the file as it was.
#include "diskfaults.h"
#include "interruption.h"
#include "labtest.h"
#include "records/questionreader.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/saferewrite.h"

#include <QtTest>

#include <sys/stat.h>

using namespace records;

namespace {

constexpr std::size_t kSize = 8;

// n records of `size` bytes, each filled with one letter from `first` on.
QByteArray recordsOf(int n, char first, std::size_t size = kSize)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(int(size), char(first + i % 26));
    return out;
}

QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.rewrite*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

QString copyBeside(const QString &path)
{
    return QFile::decodeName(copyNamesBeside(QFile::encodeName(path).toStdString()).complete.c_str());
}

// The rewrite of the file at `path` to `after`, as a program of its own that
// stops as asked: with its copy complete (keptBytes < 0) or after keptBytes
// bytes of its in-place write.
labtest::Interruption interruptedRewrite(const QString &path, const QByteArray &after, std::size_t size,
                                         qint64 keptBytes, bool asNobody = false)
{
    return labtest::interruptRewrite(QFileInfo(path).path(), keptBytes, [&] {
        RecordFile f;
        f.bind(QFile::encodeName(path).toStdString());
        f.openExisting(size);
        rewriteWholeFile(f, after.constData(), std::size_t(after.size()) / size);
    }, asNobody);
}

bool canLock(const char *name, LockKind kind)
{
    RecordFile probe;
    probe.bind(name);
    probe.openExisting(kSize);
    try {
        probe.lock(kind);
    } catch (const EFileLocked &) {
        return false;
    }
    return true;
}

} // namespace

class TestInterruptedRewrite : public QObject {
    Q_OBJECT

    std::unique_ptr<labtest::ScopedLabFolder> lab;
    std::chrono::milliseconds oldWait{};

private slots:
    void init()
    {
        lab = std::make_unique<labtest::ScopedLabFolder>();
        oldWait = setLockWait(std::chrono::milliseconds(100));
    }
    void cleanup()
    {
        setLockWait(oldWait);
        lab.reset();
    }

    // Five records rewritten to four, stopped with the copy complete or after
    // two and a half new records. The next program's lock (a reader's shared
    // lock, the question draw's, a writer's exclusive one) finds the file as
    // the rewrite meant it, holds the lock it asked for, and no copy is left.
    void nextLockCompletesIt_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("inPlace");
        for (const char *next : {"shared lock", "exclusive lock", "question draw"}) {
            QTest::addRow("%s after the copy stood", next) << QString::fromLatin1(next) << false;
            QTest::addRow("%s after a part of the in-place write", next) << QString::fromLatin1(next) << true;
        }
    }
    void nextLockCompletesIt()
    {
        QFETCH(QString, next);
        QFETCH(bool, inPlace);
        const bool draw = next == QLatin1String("question draw");
        const std::size_t size = draw ? kQuestionRecSize : kSize;
        const QString path = lab->file(QStringLiteral("data.bin"));
        const QByteArray before = recordsOf(5, 'a', size);
        const QByteArray after = recordsOf(4, 'k', size);
        QVERIFY(labtest::writeBytes(path, before));
        const qint64 kept = inPlace ? qint64(size * 5 / 2) : -1;

        const labtest::Interruption stop = interruptedRewrite(path, after, size, kept);
        if (!stop.refused.isEmpty())
            QSKIP(qPrintable(stop.refused));
        QVERIFY2(stop.ok(), qPrintable(stop.error));
        const QByteArray left = labtest::readBytes(path);
        if (inPlace)
            QCOMPARE(left, after.left(int(kept)) + before.mid(int(kept)));
        else
            QCOMPARE(left, before);
        QCOMPARE(copiesIn(lab->path()), QStringList{QStringLiteral("data.bin.rewrite")});

        RecordFile f;
        f.bind("data.bin");
        f.openExisting(size);
        if (draw) {
            TQuestionRec q;
            QCOMPARE(drawQuestion(f, [](std::int64_t count) { return count - 1; }, q), std::int64_t(3));
            QCOMPARE(labtest::bytesOf(q), after.right(int(size)));
            QVERIFY(canLock("data.bin", LockKind::Exclusive)); // the draw let it go
        } else {
            const bool shared = next == QLatin1String("shared lock");
            f.lock(shared ? LockKind::Shared : LockKind::Exclusive);
            QCOMPARE(canLock("data.bin", LockKind::Shared), shared);
            QVERIFY(!canLock("data.bin", LockKind::Exclusive));
        }
        QCOMPARE(labtest::readBytes(path), after);
        QCOMPARE(copiesIn(lab->path()), QStringList());
    }

    // After a rewrite stopped in its in-place write, something the rewrite
    // cannot have done happens to the file or to its copy; the next lock then
    // leaves the file as it finds it, and the copy where it is.
    void copyAppliesOnlyToItsRewrite_data()
    {
        QTest::addColumn<QString>("since");
        QTest::newRow("another file renamed over the name") << QStringLiteral("renamed over");
        QTest::newRow("the file's length changed outside the lock") << QStringLiteral("appended");
        QTest::newRow("a byte of the copy changed") << QStringLiteral("copy damaged");
        QTest::newRow("completed, kept by its folder, then written") << QStringLiteral("spent");
    }
    void copyAppliesOnlyToItsRewrite()
    {
        QFETCH(QString, since);
        // Programs of an unprivileged user, for whom a closed folder keeps its files.
        QVERIFY(::chmod(QFile::encodeName(lab->path()).constData(), 0777) == 0);
        const QString path = lab->file(QStringLiteral("data.bin"));
        const QByteArray before = recordsOf(5, 'a');
        const QByteArray after = recordsOf(4, 'k');
        QVERIFY(labtest::writeBytes(path, before));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        const labtest::Interruption stop = interruptedRewrite(path, after, kSize, 20);
        if (!stop.refused.isEmpty())
            QSKIP(qPrintable(stop.refused));
        QVERIFY2(stop.ok(), qPrintable(stop.error));
        const QString copy = copyBeside(path);
        const QByteArray copyBytes = labtest::readBytes(copy);

        QByteArray expected = labtest::readBytes(path);
        bool closed = false;
        if (since == QLatin1String("renamed over")) {
            expected = recordsOf(3, 'x');
            QVERIFY(labtest::writeBytes(lab->file(QStringLiteral("new.bin")), expected));
            QVERIFY(::rename("new.bin", "data.bin") == 0);
        } else if (since == QLatin1String("appended")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write(recordsOf(2, 'z'));
            f.close();
            expected += recordsOf(2, 'z');
        } else if (since == QLatin1String("copy damaged")) {
            QByteArray damaged = copyBytes;
            damaged[3] = 'Z';
            QVERIFY(labtest::writeBytes(copy, damaged));
        } else {
            // A program completes the rewrite where the folder no longer lets
            // the copy go, then another writes a record of its own.
            QVERIFY(::chmod(QFile::encodeName(lab->path()).constData(), 0555) == 0);
            closed = true;
            QCOMPARE(labtest::runInChild([] {
                RecordFile f;
                f.bind("data.bin");
                f.openExisting(kSize);
                f.lock(LockKind::Exclusive);
                f.seek(0);
                f.write("qqqqqqqq");
                return 0;
            }, true), 0);
            expected = QByteArray("qqqqqqqq") + after.mid(int(kSize));
            QCOMPARE(labtest::readBytes(path), expected);
        }

        const int next = labtest::runInChild([] {
            RecordFile f;
            f.bind("data.bin");
            f.openExisting(kSize);
            f.lock(LockKind::Exclusive);
            return 0;
        }, closed);
        QVERIFY(::chmod(QFile::encodeName(lab->path()).constData(), 0755) == 0);
        QCOMPARE(next, 0);
        QCOMPARE(labtest::readBytes(path), expected);
        QVERIFY(QFile::exists(copy));
        if (since == QLatin1String("spent")) {
            // Only its state byte changed.
            const QByteArray now = labtest::readBytes(copy);
            QCOMPARE(now.size(), copyBytes.size());
            int differ = 0;
            for (int i = 0; i < now.size(); ++i)
                differ += now[i] != copyBytes[i];
            QCOMPARE(differ, 1);
        }
    }

    // Room for the copy but not for the file to grow: "Disk full" before the
    // file is touched, and no copy left to apply later.
    void noRoomToGrowTheFile()
    {
        labtest::SmallDisk disk(64);
        if (!disk.ok())
            QSKIP(qPrintable(disk.error()));
        const QString path = disk.file(QStringLiteral("data.bin"));
        const QByteArray before = recordsOf(4096 / kSize, 'a');
        const QByteArray after = recordsOf(8192 / kSize, 'k');
        QVERIFY(labtest::writeBytes(path, before));
        RecordFile f;
        f.bind(QFile::encodeName(path).toStdString());
        f.openExisting(kSize);
        QVERIFY(disk.leaveFree(3 * 4096)); // two pages of records and the copy's mark
        // The rewrite syncs the copy's folder once the copy stands.
        bool copyStood = false;
        const QString folder = QFileInfo(disk.path()).canonicalFilePath();
        int code = 0;
        {
            labtest::OpenGate gate({folder}, folder, [&](const QString &, pid_t) { copyStood = true; }, true);
            if (!gate.ok())
                QSKIP(qPrintable(gate.error()));
            try {
                rewriteWholeFile(f, after.constData(), std::size_t(after.size()) / kSize);
            } catch (const EInOutError &e) {
                code = e.code();
            }
        }
        QVERIFY(copyStood);
        QCOMPARE(code, int(kDiskFull));
        QCOMPARE(labtest::readBytes(path), before);
        QCOMPARE(copiesIn(disk.path()), QStringList());
        f.lock(LockKind::Exclusive);
        QCOMPARE(labtest::readBytes(path), before);
    }
};

QTEST_MAIN(TestInterruptedRewrite)
#include "tst_interruptedrewrite.moc"
