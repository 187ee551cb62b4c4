// The whole-file rewrite: the new content in place in the same file, the copy
// that survives a failing write, and the exclusive lock held while it runs.
#include "labtest.h"
#include "records/recordfile.h"
#include "records/saferewrite.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace records;

namespace {

constexpr std::size_t kSize = 8;

// n records of kSize bytes, each filled with one letter from `first` on.
QByteArray recordsOf(int n, char first)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(kSize, char(first + i));
    return out;
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

QStringList siblings()
{
    return QDir::current().entryList({QStringLiteral("data.bin.rewrite*")}, QDir::Files, QDir::Name);
}

} // namespace

class TestSafeRewrite : public QObject {
    Q_OBJECT

    std::unique_ptr<labtest::ScopedLabFolder> lab;
    RecordFile file;

    void openWith(const QByteArray &content)
    {
        QVERIFY(labtest::writeBytes(lab->file(QStringLiteral("data.bin")), content));
        file.bind("data.bin");
        file.openExisting(kSize);
    }

private slots:
    void init() { lab = std::make_unique<labtest::ScopedLabFolder>(); }
    void cleanup()
    {
        setRewriteObserver({});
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
        QVERIFY(siblings().isEmpty());
        // The lock is gone with the rewrite: another handle takes it at once.
        RecordFile other;
        other.bind("data.bin");
        other.openExisting(kSize);
        other.lock(LockKind::Exclusive);
    }

    void failingWriteKeepsTheFullCopy_data()
    {
        QTest::addColumn<int>("failAt");
        QTest::newRow("first record") << 0;
        QTest::newRow("middle") << 3;
        QTest::newRow("appended record") << 5;
    }
    void failingWriteKeepsTheFullCopy()
    {
        QFETCH(int, failAt);
        openWith(recordsOf(5, 'a'));
        const QByteArray after = recordsOf(6, 'k');
        setRewriteObserver([&](std::size_t record) {
            if (int(record) == failAt)
                throw EInOutError(kDiskFull);
        });
        try {
            rewriteWholeFile(file, after.constData(), 6);
            QFAIL("the rewrite went through");
        } catch (const ERewriteFailed &e) {
            const QString copy = lab->file(QStringLiteral("data.bin.rewrite"));
            QCOMPARE(e.code(), int(kDiskFull));
            QCOMPARE(QString::fromStdString(e.copyPath()), copy);
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Disk full. The complete new content is kept in ") + copy);
            QCOMPARE(labtest::readBytes(copy), after);
        }
        // What was written before the failure stays written; the rest is the old file.
        QCOMPARE(labtest::readBytes(lab->file(QStringLiteral("data.bin"))),
                 after.left(failAt * kSize) + recordsOf(5, 'a').mid(failAt * kSize));
        QVERIFY(file.isOpen());
    }

    void earlierCopyIsNeverOverwritten()
    {
        openWith(recordsOf(2, 'a'));
        QVERIFY(labtest::writeBytes(lab->file(QStringLiteral("data.bin.rewrite")), "the only copy"));
        setRewriteObserver([](std::size_t) { throw EInOutError(kDiskFull); });
        const QByteArray after = recordsOf(3, 'k');
        QVERIFY_THROWS_EXCEPTION(ERewriteFailed, rewriteWholeFile(file, after.constData(), 3));
        QCOMPARE(labtest::readBytes(lab->file(QStringLiteral("data.bin.rewrite"))), QByteArray("the only copy"));
        QCOMPARE(labtest::readBytes(lab->file(QStringLiteral("data.bin.rewrite.2"))), after);
    }

    // A copy that cannot be written (the file-size limit stands for a full disk)
    // fails before the file is touched, and leaves no partial copy behind.
    void failingCopyLeavesTheFileAsItWas()
    {
        openWith(recordsOf(5, 'a'));
        const QByteArray after = recordsOf(9, 'k');
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 5 * kSize;
        ::setrlimit(RLIMIT_FSIZE, &small);
        int code = 0;
        try {
            rewriteWholeFile(file, after.constData(), 9);
        } catch (const ERewriteFailed &) {
            code = -1;
        } catch (const EInOutError &e) {
            code = e.code();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(code, int(kDiskFull));
        QCOMPARE(labtest::readBytes(lab->file(QStringLiteral("data.bin"))), recordsOf(5, 'a'));
        QVERIFY(siblings().isEmpty());
    }

    void holdsTheExclusiveLockWhileWriting()
    {
        openWith(recordsOf(3, 'a'));
        const QByteArray after = recordsOf(3, 'k');
        QList<short> seen;
        setRewriteObserver([&](std::size_t) {
            const int fd = ::open("data.bin", O_RDONLY | O_CLOEXEC);
            struct flock fl {};
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            ::fcntl(fd, F_OFD_GETLK, &fl);
            ::close(fd);
            seen << fl.l_type;
        });
        rewriteWholeFile(file, after.constData(), 3);
        QCOMPARE(seen, (QList<short>{F_WRLCK, F_WRLCK, F_WRLCK}));
    }

    void closedFileFails()
    {
        file.bind("data.bin");
        const QByteArray after = recordsOf(1, 'k');
        try {
            rewriteWholeFile(file, after.constData(), 1);
            QFAIL("no error");
        } catch (const EInOutError &e) {
            QCOMPARE(e.code(), int(kFileNotOpen));
        }
        QVERIFY(!QFile::exists(lab->file(QStringLiteral("data.bin"))));
        QVERIFY(siblings().isEmpty());
    }
};

QTEST_MAIN(TestSafeRewrite)
#include "tst_saferewrite.moc"
