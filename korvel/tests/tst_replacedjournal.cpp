// Another program renames a new "Students.DAT" over the journal while the
// journal tab is open (a file manager's restore of a backup, a synchronising
// tool, an editor's save): "Записать" and "Удалить" go into the file that holds
// the name now, merged with what it holds, and the grid shows it; the removed
// file is not written.
#include "korveltest.h"

#include <QPushButton>

#include <cstdio>
#include <unistd.h>

using korveltest::student;
using korveltest::texts;
using korveltest::Window;
using records::TStudentRec;

namespace {

QByteArray bytesOf(std::initializer_list<TStudentRec> recs)
{
    return korveltest::bytesOfAll(std::vector<TStudentRec>(recs));
}

} // namespace

class TestReplacedJournal : public QObject {
    Q_OBJECT

private slots:
    void writeGoesIntoTheFileUnderTheName_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Записать") << true;
        QTest::newRow("Удалить") << false;
    }
    void writeGoesIntoTheFileUnderTheName()
    {
        QFETCH(bool, save);
        Window w;
        const TStudentRec s101 = student(QStringLiteral("101"), QStringLiteral("Студент 0"));
        const TStudentRec s102 = student(QStringLiteral("102"), QStringLiteral("Студент 1"));
        const TStudentRec s103 = student(QStringLiteral("103"), QStringLiteral("Студент 2"));
        const QString journal = w.file(QStringLiteral("Students.DAT"));
        QVERIFY(labtest::writeBytes(journal, bytesOf({s101, s102, s103})));
        w.selectTab(1);
        if (save)
            w.ui->SG1->setCell(3, 2, QStringLiteral("10")); // 102's score
        else
            w.ui->SG1->setCurrentCell(1, 3);

        // The backup that takes the name: 101 under another name, 105 added.
        TStudentRec s101Backup = s101;
        s101Backup.FIO.setText("Студент Нулевой");
        const TStudentRec s105 = student(QStringLiteral("105"), QStringLiteral("Студент 5"));
        QVERIFY(labtest::writeBytes(w.file(QStringLiteral("backup.DAT")), bytesOf({s101Backup, s102, s103, s105})));
        QVERIFY(::link("Students.DAT", "removed.DAT") == 0);
        QVERIFY(std::rename("backup.DAT", "Students.DAT") == 0);

        if (save) {
            w.ui->btnUpdate1->click();
        } else {
            w.dialogs.answers.enqueue(toolkit::DialogButton::Yes);
            w.ui->btnDelete1->click();
        }

        QCOMPARE(w.dialogs.texts().size(), save ? 0 : 1); // the delete's question only
        TStudentRec s102Corrected = s102;
        s102Corrected.Score.setText("10");
        QCOMPARE(labtest::readBytes(journal), save ? bytesOf({s101Backup, s102Corrected, s103, s105})
                                                   : bytesOf({s101Backup, s102, s105}));
        QCOMPARE(labtest::readBytes(w.file(QStringLiteral("removed.DAT"))), bytesOf({s101, s102, s103}));
        QStringList shown;
        for (int r = 1; r < w.ui->SG1->rowCount(); ++r)
            shown << w.ui->SG1->cell(1, r) + QLatin1Char(' ') + w.ui->SG1->cell(2, r);
        QCOMPARE(shown, save ? texts({"101 Студент Нулевой", "102 Студент 1", "103 Студент 2", "105 Студент 5"})
                             : texts({"101 Студент Нулевой", "102 Студент 1", "105 Студент 5"}));
    }

    // Removed without a new file in its place: "Записать" fails with the
    // system's text, and the removed file is not written either.
    void saveAfterTheJournalWasRemoved()
    {
        Window w;
        const std::vector<TStudentRec> recs{student(QStringLiteral("101"), QStringLiteral("Студент 0"))};
        QVERIFY(korveltest::writeRecords(w.file(QStringLiteral("Students.DAT")), recs));
        w.selectTab(1);
        w.ui->SG1->setCell(3, 1, QStringLiteral("10"));
        QVERIFY(::link("Students.DAT", "removed.DAT") == 0);
        QVERIFY(::unlink("Students.DAT") == 0);
        w.ui->btnUpdate1->click();
        QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("File not found.")});
        QVERIFY(!QFile::exists(w.file(QStringLiteral("Students.DAT"))));
        QCOMPARE(labtest::readBytes(w.file(QStringLiteral("removed.DAT"))), korveltest::bytesOfAll(recs));
    }
};

KORVEL_TEST_MAIN(TestReplacedJournal)
#include "tst_replacedjournal.moc"
