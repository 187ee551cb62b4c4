// The journal tab: entering and leaving, "Новая запись", "Записать",
// "Удалить", the safe rewrite under the journal's lock (a save at the
// file-size limit, a Zentrav write-back during a rewrite, Zentrav's registration
// reading what the teacher typed), the saves that keep what Zentrav wrote while
// the tab was open, typing right after a click on a cell, an entry that fails
// (the journal locked by another program, unreadable, read-only), a journal
// locked by another program at each action, and the print without a default
// printer.
#include "diskfaults.h"
#include "korveltest.h"
#include "otherprogramlock.h"

#include "records/datafiles.h"
#include "records/saferewrite.h"
#include "records/studentjournal.h"

#include <QPushButton>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>

using korveltest::readRecords;
using korveltest::student;
using korveltest::texts;
using korveltest::Window;
using korveltest::writeRecords;
using records::TStudentRec;

namespace {

std::vector<TStudentRec> students(int n)
{
    std::vector<TStudentRec> out;
    for (int i = 0; i < n; ++i)
        out.push_back(student(QString::number(101 + i), QStringLiteral("Студент %1").arg(i)));
    return out;
}

// The codes of a journal, in file order.
QStringList codesOf(const std::vector<TStudentRec> &recs)
{
    QStringList out;
    for (const auto &r : recs)
        out << QString::fromStdString(r.Shifr.text());
    return out;
}

// A row as the grid shows a record.
QStringList rowOf(int row, const TStudentRec &r)
{
    QStringList out{QString::number(row), QString::fromStdString(r.Shifr.text()), QString::fromStdString(r.FIO.text()),
                    QString::fromStdString(r.Score.text()), QString::fromStdString(r.Result.text())};
    for (int m = 1; m <= 6; ++m)
        out << QString::fromStdString(r.mark(m).text());
    out << QString::fromStdString(r.Done.text());
    return out;
}

// The journal tab on a journal of `records` students (none: no file), entered.
struct Journal : Window {
    explicit Journal(int records)
    {
        if (records >= 0)
            writeRecords(file(QStringLiteral("Students.DAT")), students(records));
        selectTab(1);
    }
    explicit Journal(const std::vector<TStudentRec> &recs)
    {
        writeRecords(file(QStringLiteral("Students.DAT")), recs);
        selectTab(1);
    }
    toolkit::TStringGrid *grid() const { return ui->SG1; }
    std::vector<TStudentRec> stored() const { return readRecords<TStudentRec>(file(QStringLiteral("Students.DAT"))); }
    QStringList codesInGrid() const
    {
        QStringList out;
        for (int r = 1; r < grid()->rowCount(); ++r)
            out << grid()->cell(1, r);
        return out;
    }
    QStringList numbersInGrid() const
    {
        QStringList out;
        for (int r = 1; r < grid()->rowCount(); ++r)
            out << grid()->cell(0, r);
        return out;
    }

    void run(const QString &step)
    {
        if (step == QLatin1String("new"))
            ui->btnNew1->click();
        else if (step == QLatin1String("save"))
            ui->btnUpdate1->click();
        else if (step == QLatin1String("leave"))
            selectTab(0);
        else if (step == QLatin1String("enter"))
            selectTab(1);
        else if (step.startsWith(QLatin1String("row:")))
            grid()->setCurrentCell(1, step.mid(4).toInt());
        else if (step.startsWith(QLatin1String("code:")))
            grid()->setCell(1, grid()->row(), step.mid(5));
        else if (step.startsWith(QLatin1String("cell:")))
            grid()->setCell(step.section(QLatin1Char(':'), 1, 1).toInt(), grid()->row(),
                            step.section(QLatin1Char(':'), 2));
        else if (step.startsWith(QLatin1String("zentrav:")))
            zentrav(step.mid(8));
        else if (step.startsWith(QLatin1String("delete:"))) {
            const QString answer = step.mid(7);
            dialogs.answers.enqueue(answer == QLatin1String("yes") ? toolkit::DialogButton::Yes
                                    : answer == QLatin1String("no") ? toolkit::DialogButton::No
                                                                    : toolkit::DialogButton::Cancel);
            ui->btnDelete1->click();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    // What the other programs do to the journal while the tab is open.
    void zentrav(const QString &what)
    {
        records::RecordFile other;
        other.bind(records::kStudentsFile);
        records::openJournal(other);
        TStudentRec rec{};
        if (what == QLatin1String("register 104")) {
            records::registerStudent(other, 104, rec, newStudent104);
        } else if (what == QLatin1String("test 102")) {
            // A returning student: found, tested, and the record written back.
            if (records::registerStudent(other, 102, rec, [](TStudentRec &) {}) != records::Registration::Found)
                QFAIL("102 is not in the journal");
            returningStudent102(rec);
            records::writeStudentBack(other, rec, kReturningStudentFields);
        } else if (what == QLatin1String("remove 101")) {
            // Another teacher's window deleted the first record: the others moved up.
            const std::vector<TStudentRec> all = students(3);
            const std::vector<TStudentRec> rest(all.begin() + 1, all.end());
            records::rewriteWholeFile(other, rest.data(), rest.size());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown Zentrav step ") + what));
        }
    }
    static void newStudent104(TStudentRec &r)
    {
        r.Shifr.setText("104");
        r.FIO.setText("Новиков Н.Н.");
        records::setNewStudentValues(r);
    }
    static constexpr unsigned kReturningStudentFields =
        records::field::kScore | records::field::kResult | records::field::mark(1);
    static void returningStudent102(TStudentRec &r)
    {
        r.Score.setText("5");
        r.Result.setText(records::words::kCredited);
        r.Mark1.setText(records::words::kMarkMeasured);
    }
};

TStudentRec marked(TStudentRec r, int mark)
{
    r.mark(mark).setText(records::words::kMarkMeasured);
    return r;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

    korveltest::ProcessGlobals globals;

private slots:
    void init() { globals.save(); }
    void cleanup() { globals.restore(); }

    void enterWithNoJournal()
    {
        Journal j(-1);
        QVERIFY(QFile::exists(j.file(QStringLiteral("Students.DAT"))));
        QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), QByteArray());
        QVERIFY(j.form.StudFile.isOpen());
        QCOMPARE(j.grid()->rowCount(), 2);
        QCOMPARE(j.grid()->rowTexts(1), QStringList(12, QString()));
        QVERIFY(j.form.FNewStudent);
        // "Записать" stores one record with every field empty, the code too.
        j.run(QStringLiteral("save"));
        TStudentRec empty;
        std::memset(&empty, 0, sizeof empty);
        QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), labtest::bytesOf(empty));
        QVERIFY(!j.form.FNewStudent);
    }

    void enterWithAnEmptyJournal()
    {
        Window w;
        w.ui->SG1->setRowTexts(1, texts({"x", "left", "over"}));
        QVERIFY(labtest::writeBytes(w.file(QStringLiteral("Students.DAT")), QByteArray()));
        w.selectTab(1);
        QCOMPARE(w.ui->SG1->rowCount(), 2);
        QCOMPARE(w.ui->SG1->rowTexts(1).mid(0, 3), texts({"x", "left", "over"}));
        QVERIFY(!w.form.FNewStudent);
        QVERIFY(w.dialogs.requests.isEmpty());
    }

    void enterWithRecords_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("three records") << QByteArray();
        QTest::newRow("a partial record at the end") << QByteArray(40, 'p');
    }
    void enterWithRecords()
    {
        QFETCH(QByteArray, tail);
        Window w;
        const std::vector<TStudentRec> recs = students(3);
        QVERIFY(labtest::writeBytes(w.file(QStringLiteral("Students.DAT")), korveltest::bytesOfAll(recs) + tail));
        w.ui->SG1->setCurrentCell(5, 1);
        w.selectTab(1);
        QCOMPARE(w.ui->SG1->rowCount(), 4);
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(w.ui->SG1->rowTexts(r), rowOf(r, recs[std::size_t(r - 1)]));
        QCOMPARE(w.ui->SG1->row(), 1);
        QCOMPARE(w.ui->SG1->col(), 1);
        QVERIFY(!w.form.FNewStudent);
        QCOMPARE(w.form.StudFile.position(), std::int64_t(2));
        // The next rewrite stores the grid's rows only: the partial tail is gone.
        w.ui->btnUpdate1->click();
        QCOMPARE(labtest::readBytes(w.file(QStringLiteral("Students.DAT"))), korveltest::bytesOfAll(recs));
    }

    void damagedLengthBytes()
    {
        Window w;
        TStudentRec r = student(QStringLiteral("101"), QString());
        std::memset(r.FIO.chars, '\xE0', sizeof r.FIO.chars);
        r.FIO.length = 200;
        std::memset(r.Done.chars, 'd', sizeof r.Done.chars);
        r.Done.length = 255;
        writeRecords(w.file(QStringLiteral("Students.DAT")), std::vector<TStudentRec>{r});
        w.selectTab(1);
        QCOMPARE(w.ui->SG1->cell(2, 1), QString(30, QChar(0x0430)));
        QCOMPARE(w.ui->SG1->cell(11, 1), QString(10, QLatin1Char('d')));
        QCOMPARE(w.ui->SG1->cell(1, 1), QStringLiteral("101"));
    }

    // "Новая запись" from a journal of `records`, with the current row `row`.
    void newRow_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("grid");  // the codes of the grid's rows
        QTest::addColumn<QStringList>("file");  // the codes stored after "Записать"
        QTest::addColumn<int>("currentRow");
        QTest::newRow("in the middle") << 3 << texts({"row:2", "new"}) << texts({"101", "", "102", "103"})
                                       << texts({"101", "", "102", "103"}) << 2;
        QTest::newRow("at the last row") << 3 << texts({"row:3", "new"}) << texts({"101", "102", "", "103"})
                                         << texts({"101", "102", "", "103"}) << 3;
        QTest::newRow("at the first row") << 3 << texts({"new"}) << texts({"", "101", "102", "103"})
                                          << texts({"", "101", "102", "103"}) << 1;
        QTest::newRow("twice in an empty journal")
            << 0 << texts({"new", "code:typed", "new"}) << texts({""}) << texts({""}) << 1;
        QTest::newRow("twice with records adds one more row")
            << 3 << texts({"row:2", "new", "code:201", "new"}) << texts({"101", "", "201", "102", "103"})
            << texts({"101", "", "201", "102", "103"}) << 2;
        QTest::newRow("three times with records")
            << 2 << texts({"new", "code:201", "row:3", "new", "code:202", "new"})
            << texts({"201", "101", "", "202", "102"}) << texts({"201", "101", "", "202", "102"}) << 3;
    }
    void newRow()
    {
        QFETCH(int, records);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, grid);
        QFETCH(QStringList, file);
        QFETCH(int, currentRow);
        Journal j(records);
        for (const QString &s : steps)
            j.run(s);
        QCOMPARE(j.codesInGrid(), grid);
        QStringList numbers;
        for (int r = 1; r <= grid.size(); ++r)
            numbers << QString::number(r);
        QCOMPARE(j.numbersInGrid(), numbers);
        QCOMPARE(j.grid()->row(), currentRow);
        QVERIFY(j.form.FNewStudent);
        // The template row: its number, no name or code, the new-record values.
        QCOMPARE(j.grid()->rowTexts(currentRow), QStringList{QString::number(currentRow)}
                                                     + texts({"", "", "0", "не зачет", "-", "-", "-", "-", "-", "-", ""}));
        // The file is untouched until "Записать".
        QCOMPARE(codesOf(j.stored()), codesOf(students(records)));
        j.run(QStringLiteral("save"));
        QCOMPARE(codesOf(j.stored()), file);
        QVERIFY(!j.form.FNewStudent);
        QCOMPARE(j.grid()->row(), 1);
    }

    // "Записать" stores every cell cut to its field, whatever it holds; behind a
    // changed text lie the bytes the buffer held from the row before, while a
    // row the teacher left alone keeps the file's bytes.
    void saveStoresCellsCutToTheirFields()
    {
        Journal j(2);
        const QString long40 = QString(40, QChar(0x0416));
        j.grid()->setRowTexts(1, QStringList{QStringLiteral("1"), QStringLiteral("abcdefgh"), long40,
                                              QStringLiteral("ab"), QStringLiteral("зачeт и ещё"), QStringLiteral("x"),
                                              QStringLiteral("++"), QStringLiteral("+"), QString(), QStringLiteral("-"),
                                              QStringLiteral("ё"), QStringLiteral("выполнена полностью")});
        j.grid()->setCell(0, 2, QStringLiteral("not stored"));
        j.run(QStringLiteral("save"));

        // The buffer held the last record loaded; the edited row's fields go over it.
        TStudentRec buffer = students(2).back();
        const auto cell = [&](int c) { return j.grid()->cell(c, 1).toStdString(); };
        buffer.Shifr.setText(cell(1));
        buffer.FIO.setText(cell(2));
        buffer.Score.setText(cell(3));
        buffer.Result.setText(cell(4));
        for (int m = 1; m <= 6; ++m)
            buffer.mark(m).setText(cell(4 + m));
        buffer.Done.setText(cell(11));
        const std::vector<TStudentRec> expected{buffer, students(2).back()};
        QCOMPARE(korveltest::bytesOfAll(j.stored()), korveltest::bytesOfAll(expected));
        const TStudentRec first = j.stored().at(0);
        QCOMPARE(QByteArray::fromStdString(std::string(first.Shifr.bytes())), QByteArray("abcdef"));
        QCOMPARE(QByteArray::fromStdString(std::string(first.FIO.bytes())), QByteArray(30, '\xC6'));
        QCOMPARE(QByteArray::fromStdString(std::string(first.Result.bytes())), QByteArray("\xE7\xE0\xF7\x65\xF2 \xE8 "));
        QCOMPARE(QByteArray::fromStdString(std::string(first.Mark2.bytes())), QByteArray("+"));
        QCOMPARE(QByteArray::fromStdString(std::string(first.Done.bytes())), QByteArray("\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0 "));
        // The grid keeps the whole texts until the journal is loaded again.
        QCOMPARE(j.grid()->cell(2, 1), long40);
    }

    void deleteRow_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<bool>("pending");
        QTest::newRow("row 2 of 3") << 3 << texts({"row:2", "delete:yes"}) << texts({"101", "103"})
                                    << texts({"101", "103"}) << false;
        QTest::newRow("the last of 3") << 3 << texts({"row:3", "delete:yes"}) << texts({"101", "102"})
                                       << texts({"101", "102"}) << false;
        QTest::newRow("answered No") << 3 << texts({"row:2", "delete:no"}) << texts({"101", "102", "103"})
                                     << texts({"101", "102", "103"}) << false;
        QTest::newRow("the box closed goes on") << 3 << texts({"row:1", "delete:closed"}) << texts({"102", "103"})
                                                << texts({"102", "103"}) << false;
        QTest::newRow("the only record") << 1 << texts({"delete:yes"}) << texts({""}) << QStringList() << false;
        QTest::newRow("a pending row fills the grid again")
            << 3 << texts({"row:2", "new", "code:201", "delete:yes"}) << texts({"101", "102", "103"})
            << texts({"101", "102", "103"}) << false;
        QTest::newRow("a pending row, answered No")
            << 3 << texts({"row:2", "new", "delete:no"}) << texts({"101", "", "102", "103"})
            << texts({"101", "102", "103"}) << true;
        QTest::newRow("a new journal: the first delete only ends the pending row")
            << -1 << texts({"code:301", "delete:yes"}) << texts({"301"}) << QStringList() << false;
        QTest::newRow("a new journal: the second delete blanks the row")
            << -1 << texts({"code:301", "delete:yes", "delete:yes"}) << texts({""}) << QStringList() << false;
    }
    void deleteRow()
    {
        QFETCH(int, records);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, grid);
        QFETCH(QStringList, file);
        QFETCH(bool, pending);
        Journal j(records);
        for (const QString &s : steps)
            j.run(s);
        QCOMPARE(j.codesInGrid(), grid);
        QCOMPARE(codesOf(j.stored()), file);
        QCOMPARE(j.form.FNewStudent, pending);
        for (const auto &r : j.dialogs.requests) {
            QCOMPARE(r.kind, toolkit::DialogKind::Confirmation);
            QCOMPARE(r.caption, QStringLiteral("Confirm"));
            QCOMPARE(r.text, QStringLiteral("Вы уверены, что хотите удалить текущую запись?"));
        }
        QCOMPARE(j.dialogs.requests.size(), int(steps.filter(QStringLiteral("delete:")).size()));
        if (!steps.last().endsWith(QLatin1String(":no"))) {
            QCOMPARE(j.grid()->row(), 1);
            QCOMPARE(j.grid()->col(), 1);
        }
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
    }

    void deleteRenumbersAndKeepsTheRecordsWhole()
    {
        Journal j(3);
        j.run(QStringLiteral("row:2"));
        j.run(QStringLiteral("delete:yes"));
        QCOMPARE(j.numbersInGrid(), texts({"1", "2"}));
        const std::vector<TStudentRec> all = students(3);
        QCOMPARE(korveltest::bytesOfAll(j.stored()), korveltest::bytesOfAll(std::vector<TStudentRec>{all[0], all[2]}));
    }

    void deleteOfTheOnlyRecordBlanksItsRow()
    {
        Journal j(1);
        j.grid()->setCurrentCell(4, 1);
        j.run(QStringLiteral("delete:yes"));
        QCOMPARE(j.grid()->rowTexts(1), QStringList(12, QString()));
        QCOMPARE(j.grid()->rowCount(), 2);
        QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), QByteArray());
    }

    // The pending row's delete leaves the question editor as it was.
    void pendingDeleteLeavesTheQuestionEditor()
    {
        Window w;
        w.ui->BBOpenF->click();
        w.ui->btnNew->click();
        w.ui->EQ->setText(QStringLiteral("вопрос"));
        writeRecords(w.file(QStringLiteral("Students.DAT")), students(3));
        w.selectTab(1);
        w.ui->btnNew1->click();
        w.dialogs.answers.enqueue(toolkit::DialogButton::Yes);
        w.ui->btnDelete1->click();
        QCOMPARE(w.ui->SG1->rowCount(), 4);
        QVERIFY(w.form.FNewQuestion);
        QVERIFY(!w.ui->btnNew->isEnabled() && w.ui->btnInsert->isEnabled());
        QCOMPARE(w.ui->EQ->text(), QStringLiteral("вопрос"));
        QCOMPARE(w.ui->btnUpdate->text(), QStringLiteral("&Записать в конец"));
    }

    void leaveAndComeBack_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("shown");
        QTest::newRow("records replace the edits") << 2 << "101";
        QTest::newRow("an empty journal keeps them") << 0 << "typed";
    }
    void leaveAndComeBack()
    {
        QFETCH(int, records);
        QFETCH(QString, shown);
        Journal j(records);
        j.grid()->setCell(1, 1, QStringLiteral("typed"));
        j.run(QStringLiteral("leave"));
        QVERIFY(!j.form.StudFile.isOpen());
        QCOMPARE(j.grid()->cell(1, 1), QStringLiteral("typed"));
        j.run(QStringLiteral("enter"));
        QCOMPARE(j.grid()->cell(1, 1), shown);
        j.run(QStringLiteral("save"));
        QCOMPARE(QString::fromStdString(j.stored().at(0).Shifr.text()), shown);
    }

    // Entering the tab fails at one of its steps: the journal cannot be opened,
    // another program holds its lock for the whole wait, or a read fails. The
    // box says why; the grid then shows no record (neither the rows it showed
    // before nor the form's blank starting rows); "Новая запись", "Записать"
    // and "Удалить" fail on the closed journal and write nothing, also once the
    // fault is gone; entering the tab again shows the journal.
    void failedEntryLeavesTheJournalClosed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("visitedBefore");
        for (const QString &fault : korveltest::fileFaultKinds()) {
            QTest::addRow("%s, first entry", qPrintable(fault)) << fault << false;
            QTest::addRow("%s, after a visit with an edit", qPrintable(fault)) << fault << true;
        }
    }
    void failedEntryLeavesTheJournalClosed()
    {
        QFETCH(QString, fault);
        QFETCH(bool, visitedBefore);
        Window w;
        const QString journal = w.file(QStringLiteral("Students.DAT"));
        writeRecords(journal, students(3));
        const QByteArray bytes = labtest::readBytes(journal);
        korveltest::FileFault faulty(fault, w.lab.path(), QStringLiteral("Students.DAT"));
        if (!faulty.ok())
            QSKIP(qPrintable(faulty.error()));
        if (visitedBefore) {
            w.selectTab(1);
            w.ui->SG1->setCell(1, 2, QStringLiteral("typed"));
            w.selectTab(0);
        }
        int rowsAtTheBox = -1;
        QStringList row1AtTheBox;
        w.dialogs.onDialog = [&](const toolkit::DialogRequest &) {
            rowsAtTheBox = w.ui->SG1->rowCount();
            row1AtTheBox = w.ui->SG1->rowTexts(1);
        };
        QVERIFY(faulty.on());
        w.selectTab(1);
        faulty.off();
        const QString expected = faulty.expected();
        w.dialogs.onDialog = nullptr;
        QCOMPARE(w.dialogs.texts(), QStringList{expected});
        QCOMPARE(rowsAtTheBox, 2);
        QCOMPARE(row1AtTheBox, QStringList(12, QString()));
        QVERIFY(!w.form.StudFile.isOpen());
        for (QPushButton *b : {w.ui->btnNew1, w.ui->btnUpdate1, w.ui->btnDelete1}) {
            w.dialogs.requests.clear();
            b->click();
            QCOMPARE(w.dialogs.texts().last(), QStringLiteral("I/O error 103."));
            QCOMPARE(labtest::readBytes(journal), bytes);
            QCOMPARE(w.ui->SG1->rowCount(), 2);
            QCOMPARE(w.ui->SG1->rowTexts(1), QStringList(12, QString()));
        }
        // Leaving reports the journal that is not open; entering again shows it.
        w.selectTab(0);
        w.dialogs.requests.clear();
        w.selectTab(1);
        QCOMPARE(w.dialogs.texts(), QStringList());
        QStringList codes;
        for (int r = 1; r < w.ui->SG1->rowCount(); ++r)
            codes << w.ui->SG1->cell(1, r);
        QCOMPARE(codes, texts({"101", "102", "103"}));
        w.ui->btnUpdate1->click();
        QCOMPARE(w.dialogs.texts(), QStringList());
        QCOMPARE(labtest::readBytes(journal), bytes);
    }

    // A journal that is no regular file, or holds far more records than any
    // lab's, is refused on entering the tab with its name and the reason,
    // before anything is read or written; the journal stays closed.
    void refusedJournal_data()
    {
        QTest::addColumn<QString>("kind"); // as labtest::plantFile
        QTest::addColumn<QString>("why");
        QTest::newRow("a FIFO") << "fifo" << "it is not a regular file";
        QTest::newRow("a link to /dev/zero") << "link to /dev/zero" << "it is not a regular file";
        QTest::newRow("200001 records") << "records 200001"
                                        << "it holds more than 200000 records, the most that a journal may have";
    }
    void refusedJournal()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        Window w;
        const QString path = w.file(QStringLiteral("Students.DAT"));
        QVERIFY(labtest::plantFile(path, kind, int(records::kStudentRecSize)));
        const QString before = labtest::entryState(path);
        w.selectTab(1);
        QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("Cannot open file %1: %2.").arg(path, why)});
        QVERIFY(!w.form.StudFile.isOpen());
        QCOMPARE(labtest::entryState(path), before);
    }

    // The open journal grew past any lab's (a careless copy into it):
    // "Записать", which reads it whole for the merge, is refused before it
    // reads, and the journal stays as it stands.
    void journalGrownPastTheBoundIsNotRewritten()
    {
        Journal j(3);
        j.run(QStringLiteral("row:2"));
        j.run(QStringLiteral("code:222"));
        QVERIFY(QFile(j.file(QStringLiteral("Students.DAT"))).resize(200001 * qint64(records::kStudentRecSize)));
        const QByteArray grown = labtest::readBytes(j.file(QStringLiteral("Students.DAT")));
        j.run(QStringLiteral("save"));
        QCOMPARE(j.dialogs.texts(),
                 QStringList{QStringLiteral("Cannot read file %1: it holds more than 200000 records, the most that a "
                                            "journal may have.")
                                 .arg(j.file(QStringLiteral("Students.DAT")))});
        QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), grown);
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
    }

    // "Записать" at the file-size limit (as a full disk): the copy cannot be
    // written, so the journal stays as it was and the box says "Disk full."; the
    // grid still holds every row, so the next "Записать" writes them all.
    void saveAtTheFileSizeLimit()
    {
        Journal j(4);
        j.run(QStringLiteral("row:3"));
        j.run(QStringLiteral("new"));
        j.run(QStringLiteral("code:201"));
        const QByteArray before = labtest::readBytes(j.file(QStringLiteral("Students.DAT")));
        records::ignoreFileSizeSignal(); // as Korvel does at its start
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 4 * sizeof(TStudentRec) + 10;
        ::setrlimit(RLIMIT_FSIZE, &small);
        j.run(QStringLiteral("save"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(j.dialogs.texts(), QStringList{QStringLiteral("Disk full.")});
        QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), before);
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
        const QStringList all = texts({"101", "102", "201", "103", "104"});
        QCOMPARE(j.codesInGrid(), all);
        QVERIFY(j.form.FNewStudent);
        j.dialogs.requests.clear();
        j.run(QStringLiteral("save"));
        QVERIFY(j.dialogs.requests.isEmpty());
        QCOMPARE(codesOf(j.stored()), all);
    }

    // Zentrav writes its student back while "Удалить" rewrites the journal: the
    // write-back waits for the rewrite and then finds its student by the code.
    void zentravWriteBackDuringARewrite()
    {
        Journal j(3);
        records::RecordFile zentrav;
        zentrav.bind(records::kStudentsFile);
        zentrav.openExisting(records::kStudentRecSize);
        zentrav.seek(2);
        TStudentRec theirs = students(3)[2];
        theirs.Mark1.setText("+");
        // Held where the rewrite creates its copy, with the journal's exclusive
        // lock already taken, Korvel lets Zentrav start its write-back.
        const int probe = ::open("Students.DAT", O_RDONLY | O_CLOEXEC);
        QVERIFY(probe >= 0);
        short lockSeen = F_UNLCK;
        std::thread writer;
        {
            labtest::OpenGate gate({QDir::currentPath()}, QStringLiteral(".rewrite.part"), [&](const QString &, pid_t) {
                struct flock fl {};
                fl.l_type = F_RDLCK;
                fl.l_whence = SEEK_SET;
                ::fcntl(probe, F_OFD_GETLK, &fl);
                lockSeen = fl.l_type;
                if (!writer.joinable())
                    writer = std::thread([&] { records::writeStudentBack(zentrav, theirs, records::field::mark(1)); });
            });
            if (!gate.ok()) {
                ::close(probe);
                QSKIP(qPrintable(gate.error()));
            }
            j.run(QStringLiteral("row:1"));
            j.run(QStringLiteral("delete:yes"));
        }
        ::close(probe);
        QVERIFY(writer.joinable());
        writer.join();
        QCOMPARE(lockSeen, short(F_WRLCK));
        QVERIFY(j.dialogs.texts().size() == 1);
        const std::vector<TStudentRec> stored = j.stored();
        QCOMPARE(codesOf(stored), texts({"102", "103"}));
        QCOMPARE(labtest::bytesOf(stored[1]), labtest::bytesOf(theirs));
        QCOMPARE(zentrav.position(), std::int64_t(1));
    }

    // What the teacher types counts for Zentrav: six "+" typed into the marks,
    // written by "Записать", make the student's work complete when Zentrav's
    // registration finds the record again.
    void zentravReadsWhatTheTeacherTyped()
    {
        Journal j(2);
        QVERIFY(j.active());
        for (int c = 5; c <= 10; ++c) {
            j.grid()->setFocus();
            j.grid()->setCurrentCell(c, 2);
            korveltest::typeText(QStringLiteral("+"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        j.grid()->setFocus();
        j.grid()->setCurrentCell(2, 2);
        korveltest::typeText(QStringLiteral("Иванов"));
        // The click moves the focus to the button: the open edit reaches its cell.
        QTest::mouseClick(j.ui->btnUpdate1, Qt::LeftButton);
        records::RecordFile zentrav;
        zentrav.bind(records::kStudentsFile);
        records::openJournal(zentrav);
        TStudentRec rec{};
        const auto found = records::registerStudent(zentrav, 102, rec, [](TStudentRec &) {});
        QCOMPARE(found, records::Registration::Found);
        QCOMPARE(QString::fromStdString(rec.FIO.text()), QStringLiteral("Иванов"));
        QVERIFY(records::allMarksMeasured(rec));
        QCOMPARE(zentrav.recordCount(), std::int64_t(2));
    }

    // A click on the grid's current cell and the typing right after it, through
    // the window as the user's input arrives (no wait between them): the text
    // goes into that cell, its first character first, and no other row changes.
    // After "Новая запись" the new row's code is typed; a first digit that
    // starts another student's code must not take the grid to that student.
    void typingRightAfterAClickOnTheCurrentCell_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes"); // stored after "Записать"
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the new row's code") << texts({"new"}) << 1 << "299"
                                            << texts({"299", "101", "205", "310"})
                                            << texts({"", "Студент 0", "Студент 1", "Студент 2"});
        QTest::newRow("a code in the middle") << texts({"row:2"}) << 1 << "311"
                                              << texts({"101", "311", "310"})
                                              << texts({"Студент 0", "Студент 1", "Студент 2"});
        QTest::newRow("a name") << texts({"row:1"}) << 2 << "Carol"
                                << texts({"101", "205", "310"})
                                << texts({"Carol", "Студент 1", "Студент 2"});
    }
    void typingRightAfterAClickOnTheCurrentCell()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, names);
        std::vector<TStudentRec> recs = students(3);
        recs[1].Shifr.setText("205");
        recs[2].Shifr.setText("310");
        Journal j(recs);
        QVERIFY(j.active());
        for (const QString &s : steps)
            j.run(s);
        const int row = j.grid()->row();
        j.grid()->setCurrentCell(col, row);
        const QRect cell = j.grid()->visualRect(j.grid()->model()->index(row - 1, col - 1));
        QWindow *window = j.form.windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, j.grid()->viewport()->mapTo(&j.form, cell.center()));
        QTest::keyClicks(nullptr, typed);
        QCOMPARE(j.grid()->row(), row);
        QTest::mouseClick(window, Qt::LeftButton, {}, j.ui->btnUpdate1->mapTo(&j.form, j.ui->btnUpdate1->rect().center()));
        QCOMPARE(j.dialogs.texts(), QStringList());
        QCOMPARE(codesOf(j.stored()), codes);
        QStringList stored;
        for (const TStudentRec &r : j.stored())
            stored << QString::fromStdString(r.FIO.text());
        QCOMPARE(stored, names);
    }

    // The grid is the copy taken on entering; Zentrav writes the journal while
    // the tab is open. The teacher's save keeps what Zentrav wrote, the
    // teacher's own edits and deletes included, and the grid shows the result.
    void savesKeepWhatZentravWrote_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<TStudentRec>>("stored");

        const std::vector<TStudentRec> s = students(3);
        // Zentrav's new record is made over the last record its search read.
        TStudentRec registered = s[2];
        Journal::newStudent104(registered);
        TStudentRec returned = s[1];
        Journal::returningStudent102(returned);

        QTest::newRow("a student registered while the tab is open")
            << texts({"row:1", "cell:10:+", "zentrav:register 104", "save"})
            << QList<TStudentRec>{marked(s[0], 6), s[1], s[2], registered};
        QTest::newRow("a returning student's score and mark written while the tab is open")
            << texts({"row:2", "cell:10:+", "zentrav:test 102", "save"})
            << QList<TStudentRec>{s[0], marked(returned, 6), s[2]};
        QTest::newRow("a delete after the records moved")
            << texts({"zentrav:remove 101", "row:2", "delete:yes"}) << QList<TStudentRec>{s[2]};
        QTest::newRow("a delete after a student registered")
            << texts({"zentrav:register 104", "row:2", "delete:yes"}) << QList<TStudentRec>{s[0], s[2], registered};
        // The new row goes over the buffer as the row before left it: s[0]'s bytes.
        TStudentRec added = s[0];
        added.Shifr.setText("201");
        added.FIO.setText("");
        records::setNewStudentValues(added);
        QTest::newRow("a new row, then a student registered")
            << texts({"row:2", "new", "code:201", "zentrav:register 104", "save"})
            << QList<TStudentRec>{s[0], added, s[1], s[2], registered};
    }
    void savesKeepWhatZentravWrote()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<TStudentRec>, stored);
        Journal j(3);
        for (const QString &step : steps)
            j.run(step);
        QCOMPARE(j.dialogs.texts().filter(QStringLiteral("Вы уверены")).size(), j.dialogs.texts().size());
        const std::vector<TStudentRec> now = j.stored();
        QCOMPARE(codesOf(now), codesOf(std::vector<TStudentRec>(stored.begin(), stored.end())));
        QCOMPARE(korveltest::bytesOfAll(now), korveltest::bytesOfAll(std::vector<TStudentRec>(stored.begin(), stored.end())));
        // The grid shows the journal as written, numbered from 1, and the next
        // save, with nothing changed since, writes it again unchanged.
        QCOMPARE(j.grid()->rowCount(), int(now.size()) + 1);
        for (int r = 1; r <= int(now.size()); ++r)
            QCOMPARE(j.grid()->rowTexts(r), rowOf(r, now[std::size_t(r - 1)]));
        QVERIFY(!j.form.FNewStudent);
        const QByteArray written = labtest::readBytes(j.file(QStringLiteral("Students.DAT")));
        j.run(QStringLiteral("save"));
        QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), written);
    }

    // A returning student registered before the teacher corrected the
    // student's score and mark in the grid and saved: the student's next
    // measurement writes its own mark and keeps both corrections.
    void teachersCorrectionsSurviveZentrav()
    {
        Journal j(3);
        records::RecordFile zentrav;
        zentrav.bind(records::kStudentsFile);
        records::openJournal(zentrav);
        TStudentRec rec{};
        QVERIFY(records::registerStudent(zentrav, 102, rec, [](TStudentRec &) {}) == records::Registration::Found);

        for (const char *step : {"row:2", "cell:3:9", "cell:8:+", "save"})
            j.run(QString::fromLatin1(step));
        QCOMPARE(j.dialogs.texts(), QStringList());
        const std::vector<TStudentRec> saved = j.stored();
        QCOMPARE(saved[1].Score.text(), std::string("9"));
        QCOMPARE(saved[1].Mark4.text(), std::string("+"));

        rec.Mark2.setText(records::words::kMarkMeasured);
        QCOMPARE(records::writeStudentBack(zentrav, rec, records::field::mark(2)), 1);
        std::vector<TStudentRec> expected = saved;
        expected[1].Mark2.setText(records::words::kMarkMeasured);
        QCOMPARE(korveltest::bytesOfAll(j.stored()), korveltest::bytesOfAll(expected));
    }

    // Another program holds the journal's lock: after a bounded wait the action
    // fails with a box that names the file, nothing is written or lost, the grid
    // shows what it showed before (a failed delete keeps its row, current; a
    // failed entry shows no record), and the same action works once the lock is
    // gone. The delete's row is the last one in one case, so that the grid's
    // shrink moved the current cell.
    void journalLockedByAnotherProgram_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("during"); // the codes in the grid at the box
        QTest::addColumn<QStringList>("codes");  // of the grid after the action that works
        QTest::newRow("Записать") << texts({"row:2", "code:222"}) << "save" << texts({"101", "222", "103"})
                                  << texts({"101", "222", "103"});
        QTest::newRow("Удалить") << texts({"row:2"}) << "delete:yes" << texts({"101", "102", "103"})
                                 << texts({"101", "103"});
        QTest::newRow("Удалить of the last row") << texts({"row:3", "cell:4:edited"}) << "delete:yes"
                                                 << texts({"101", "102", "103"}) << texts({"101", "102"});
        QTest::newRow("entering the tab") << texts({"leave"}) << "enter" << texts({""}) << texts({"101", "102", "103"});
    }
    void journalLockedByAnotherProgram()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, action);
        QFETCH(QStringList, during);
        QFETCH(QStringList, codes);
        Journal j(3);
        for (const QString &step : before)
            j.run(step);
        const QByteArray journal = labtest::readBytes(j.file(QStringLiteral("Students.DAT")));
        const QString path = QString::fromStdString(records::dataPath(records::kStudentsFile));
        const QString locked = QStringLiteral("File %1 is locked by another program.").arg(path);
        std::vector<QStringList> rows;
        for (int r = 1; r < j.grid()->rowCount(); ++r)
            rows.push_back(j.grid()->rowTexts(r));
        const int row = j.grid()->row(), col = j.grid()->col();
        QStringList atTheBox;
        j.dialogs.onDialog = [&](const toolkit::DialogRequest &r) {
            if (r.text == locked)
                atTheBox = j.codesInGrid();
        };
        {
            labtest::OtherProgramLock other(j.file(QStringLiteral("Students.DAT")));
            QVERIFY(other.held());
            j.run(action);
            QCOMPARE(j.dialogs.texts().last(), locked);
            QCOMPARE(labtest::readBytes(j.file(QStringLiteral("Students.DAT"))), journal);
            QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
        }
        QCOMPARE(atTheBox, during);
        QCOMPARE(j.codesInGrid(), during);
        if (action != QLatin1String("enter")) {
            // Every row as it was, every cell, the current cell too.
            QCOMPARE(j.grid()->rowCount(), int(rows.size()) + 1);
            for (int r = 1; r < j.grid()->rowCount(); ++r)
                QCOMPARE(j.grid()->rowTexts(r), rows[std::size_t(r - 1)]);
            QCOMPARE(j.grid()->row(), row);
            QCOMPARE(j.grid()->col(), col);
        } else {
            j.run(QStringLiteral("leave")); // the journal is not open: "I/O error 103"
        }
        j.dialogs.requests.clear();
        j.run(action);
        QCOMPARE(j.dialogs.texts().filter(QStringLiteral("locked")), QStringList());
        QCOMPARE(j.codesInGrid(), codes);
        QCOMPARE(codesOf(j.stored()), codes);
        // A second delete removes the next student named, not one more.
        if (action == QLatin1String("delete:yes")) {
            j.run(QStringLiteral("row:1"));
            j.run(action);
            QCOMPARE(codesOf(j.stored()), codes.mid(1));
        }
    }

    // With no default printer the print fails with the platform's text, and the
    // four buttons are back before the box shows it.
    void printWithoutADefaultPrinter()
    {
        Journal j(2);
        bool visibleAtTheBox = false;
        j.dialogs.onDialog = [&](const toolkit::DialogRequest &) {
            visibleAtTheBox = j.ui->btnNew1->isVisible() && j.ui->btnUpdate1->isVisible()
                           && j.ui->btnDelete1->isVisible() && j.ui->Button1->isVisible();
        };
        j.ui->Button1->click();
        QCOMPARE(j.dialogs.texts(), QStringList{QStringLiteral("There is no default printer currently selected.")});
        QVERIFY(visibleAtTheBox);
        QCOMPARE(codesOf(j.stored()), texts({"101", "102"}));
    }
};

KORVEL_TEST_MAIN(TestJournal)
#include "tst_journal.moc"
