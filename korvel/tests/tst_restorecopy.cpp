// Opening a question file or the journal after an interrupted rewrite: the
// complete copy that a rewrite stopped by another program left (beside the
// file, or in the user's data folder where the lab folder refused it) is put
// back without a question and the editor or the grid shows it; a copy without
// the mark of its rewrite is never applied and stays where it is; partial
// copies are removed.
#include "korveltest.h"

#include "interruption.h"
#include "korvel/restorecopy.h"
#include "records/saferewrite.h"

#include <QPushButton>

#include <sys/stat.h>

using korveltest::question;
using korveltest::student;
using korveltest::Window;
using korveltest::bytesOfAll;

namespace {

QString copyPathOf(const QString &file, bool inDataFolder, bool partial)
{
    const std::string path = QFile::encodeName(file).toStdString();
    const records::CopyNames names =
        inDataFolder ? records::copyNamesInSpareFolder(path) : records::copyNamesBeside(path);
    return QFile::decodeName((partial ? names.partial : names.complete).c_str());
}

// n records of the file: questions tagged or students coded `prefix`0, 1, ...
QByteArray recordsOf(bool journal, const QString &prefix, int n)
{
    if (journal) {
        std::vector<records::TStudentRec> out;
        for (int i = 0; i < n; ++i)
            out.push_back(student(prefix + QString::number(i), QStringLiteral("Студент %1").arg(i)));
        return bytesOfAll(out);
    }
    std::vector<records::TQuestionRec> out;
    for (int i = 0; i < n; ++i)
        out.push_back(question(prefix + QString::number(i)));
    return bytesOfAll(out);
}

// What the window shows of the file: the question in the editor, or the codes in the grid.
QString shown(Window &w, bool journal)
{
    if (!journal)
        return w.ui->EQ->text();
    QStringList codes;
    for (int r = 1; r < w.ui->SG1->rowCount(); ++r)
        codes << w.ui->SG1->cell(1, r);
    return codes.join(QLatin1Char(' '));
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestRestoreCopy : public QObject {
    Q_OBJECT

private slots:
    void init() { records::setSpareCopyFolder(QFile::encodeName(korvel::spareCopyFolder()).toStdString()); }
    void cleanup()
    {
        QDir(korvel::spareCopyFolder()).removeRecursively();
        records::setSpareCopyFolder({});
    }

    void leftoverCopyOnOpening_data()
    {
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("copy"); // "beside", "data folder", "no mark", "partial only"
        QTest::addColumn<QString>("shownAfter");
        for (const bool journal : {false, true}) {
            const char *file = journal ? "journal" : "question file";
            const QString fromCopy = journal ? QStringLiteral("c0 c1 c2") : QStringLiteral("c0");
            const QString live = journal ? QStringLiteral("r0 r1 r2 r3") : QStringLiteral("r0");
            QTest::addRow("%s, a rewrite stopped with its copy beside", file) << journal << "beside" << fromCopy;
            QTest::addRow("%s, a rewrite stopped with its copy in the data folder", file)
                << journal << "data folder" << fromCopy;
            QTest::addRow("%s, a copy without its rewrite's mark", file) << journal << "no mark" << live;
            QTest::addRow("%s, partial copies only", file) << journal << "partial only" << live;
        }
    }
    void leftoverCopyOnOpening()
    {
        QFETCH(bool, journal);
        QFETCH(QString, copy);
        QFETCH(QString, shownAfter);
        Window w;
        const QString file = w.file(journal ? QStringLiteral("Students.DAT") : QStringLiteral("Qest.txt"));
        const std::size_t size = journal ? records::kStudentRecSize : records::kQuestionRecSize;
        const QByteArray live = recordsOf(journal, QStringLiteral("r"), 4);
        const QByteArray content = recordsOf(journal, QStringLiteral("c"), 3);
        QVERIFY(labtest::writeBytes(file, live));
        QVERIFY(QDir().mkpath(korvel::spareCopyFolder()));
        const bool inDataFolder = copy == QLatin1String("data folder");
        const QString copyPath = copyPathOf(file, inDataFolder, false);

        if (copy == QLatin1String("beside") || inDataFolder) {
            // Another Korvel stopped with its copy complete; in the data folder
            // when it ran as a user for whom the lab folder is closed.
            if (inDataFolder) {
                for (QString folder = korvel::spareCopyFolder(); folder != QDir::tempPath();
                     folder = QFileInfo(folder).path())
                    QVERIFY(setMode(folder, 0755));
                QVERIFY(setMode(korvel::spareCopyFolder(), 0777));
                QVERIFY(setMode(file, 0666));
                QVERIFY(setMode(w.lab.path(), 0555));
            }
            const labtest::Interruption stop = labtest::interruptRewrite(
                inDataFolder ? korvel::spareCopyFolder() : w.lab.path(), -1,
                [&] {
                    records::RecordFile f;
                    f.bind(QFile::encodeName(file).toStdString());
                    f.openExisting(size);
                    records::rewriteWholeFile(f, content.constData(), std::size_t(content.size()) / size);
                },
                inDataFolder);
            QVERIFY(setMode(w.lab.path(), 0700));
            if (!stop.refused.isEmpty())
                QSKIP(qPrintable(stop.refused));
            QVERIFY2(stop.ok(), qPrintable(stop.error));
            QVERIFY(QFile::exists(copyPath));
        } else if (copy == QLatin1String("no mark")) {
            QVERIFY(labtest::writeBytes(copyPath, content)); // as an earlier version left it
        }
        for (bool dataFolder : {false, true})
            QVERIFY(labtest::writeBytes(copyPathOf(file, dataFolder, true), content.left(100)));
        QCOMPARE(labtest::readBytes(file), live);

        if (journal)
            w.selectTab(1);
        else
            w.ui->BBOpenF->click();

        QCOMPARE(w.dialogs.texts(), QStringList());
        const bool applied = shownAfter.startsWith(QLatin1Char('c'));
        QCOMPARE(labtest::readBytes(file), applied ? content : live);
        QCOMPARE(QFile::exists(copyPath), copy == QLatin1String("no mark"));
        for (bool dataFolder : {false, true})
            QVERIFY(!QFile::exists(copyPathOf(file, dataFolder, true)));
        QCOMPARE(shown(w, journal), shownAfter);
    }
};

KORVEL_TEST_MAIN(TestRestoreCopy)
#include "tst_restorecopy.moc"
