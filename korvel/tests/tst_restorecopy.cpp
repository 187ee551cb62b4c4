// Opening a question file or the journal after an interrupted rewrite: the
// complete copy it left (beside the file or in the user's data folder) is
// offered with its path and both record counts; Yes puts it back and the editor
// or the grid shows it, No or a closed box leaves the file and the copy; partial
// copies are removed without a question.
#include "korveltest.h"

#include "korvel/restorecopy.h"
#include "records/saferewrite.h"

#include <QPushButton>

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
        QTest::addColumn<bool>("inDataFolder");
        QTest::addColumn<int>("answer"); // -1: no complete copy, no question
        QTest::addColumn<QString>("shownAfter");
        const int yes = int(toolkit::DialogButton::Yes), no = int(toolkit::DialogButton::No);
        const int closed = int(toolkit::DialogButton::Cancel);
        QTest::newRow("question file, copy beside, yes") << false << false << yes << QStringLiteral("c0");
        QTest::newRow("question file, copy beside, no") << false << false << no << QStringLiteral("r0");
        QTest::newRow("question file, copy in the data folder, yes") << false << true << yes << QStringLiteral("c0");
        QTest::newRow("question file, partial copies only") << false << false << -1 << QStringLiteral("r0");
        QTest::newRow("journal, copy beside, yes") << true << false << yes << QStringLiteral("c0 c1 c2 c3");
        QTest::newRow("journal, copy beside, box closed") << true << false << closed << QStringLiteral("r0 r1 r2");
        QTest::newRow("journal, copy in the data folder, no") << true << true << no << QStringLiteral("r0 r1 r2");
        QTest::newRow("journal, partial copies only") << true << false << -1 << QStringLiteral("r0 r1 r2");
    }
    void leftoverCopyOnOpening()
    {
        QFETCH(bool, journal);
        QFETCH(bool, inDataFolder);
        QFETCH(int, answer);
        QFETCH(QString, shownAfter);
        Window w;
        const QString file = w.file(journal ? QStringLiteral("Students.DAT") : QStringLiteral("Qest.txt"));
        const QByteArray live = recordsOf(journal, QStringLiteral("r"), 3);
        const QByteArray copy = recordsOf(journal, QStringLiteral("c"), 4);
        QVERIFY(labtest::writeBytes(file, live));
        QVERIFY(QDir().mkpath(korvel::spareCopyFolder()));
        const QString copyPath = copyPathOf(file, inDataFolder, false);
        if (answer >= 0)
            QVERIFY(labtest::writeBytes(copyPath, copy));
        for (bool dataFolder : {false, true})
            QVERIFY(labtest::writeBytes(copyPathOf(file, dataFolder, true), copy.left(100)));
        if (answer >= 0)
            w.dialogs.answers.enqueue(toolkit::DialogButton(answer));

        if (journal)
            w.selectTab(1);
        else
            w.ui->BBOpenF->click();

        if (answer >= 0) {
            QCOMPARE(w.dialogs.requests.size(), 1);
            QCOMPARE(w.dialogs.requests[0].kind, toolkit::DialogKind::Confirmation);
            QCOMPARE(w.dialogs.requests[0].text,
                     QStringLiteral("Перезапись файла %1 была прервана. Полная копия новых записей осталась в %2 "
                                    "(записей в копии: 4, в файле: 3). Восстановить файл из копии?")
                         .arg(file, copyPath));
        } else {
            QCOMPARE(w.dialogs.texts(), QStringList());
        }
        const bool restored = answer == int(toolkit::DialogButton::Yes);
        QCOMPARE(labtest::readBytes(file), restored ? copy : live);
        QCOMPARE(QFile::exists(copyPath), answer >= 0 && !restored);
        for (bool dataFolder : {false, true})
            QVERIFY(!QFile::exists(copyPathOf(file, dataFolder, true)));
        QCOMPARE(shown(w, journal), shownAfter);
    }
};

KORVEL_TEST_MAIN(TestRestoreCopy)
#include "tst_restorecopy.moc"
