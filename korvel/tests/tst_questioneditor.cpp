// The question tab: opening, closing, showing and moving through a question
// file; new, save, insert and delete with every position rule; the number
// boxes; an insert at the file-size limit; typing right after a click on each
// box; an open or a move that fails (locked, unreadable, read-only file); the
// real confirmation box.
#include "korveltest.h"

#include "records/saferewrite.h"
#include "screenshots.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <sys/resource.h>

using korveltest::question;
using korveltest::texts;
using korveltest::readRecords;
using korveltest::Window;
using korveltest::writeRecords;
using records::TQuestionRec;

namespace {

// The records r0, r1, ... of a file of n questions, numbered 1, 2, ...
std::vector<TQuestionRec> questions(int n)
{
    std::vector<TQuestionRec> out;
    for (int i = 0; i < n; ++i)
        out.push_back(question(QStringLiteral("r%1").arg(i), i % 15 + 1, i % 4 + 1));
    return out;
}

QStringList tagsOf(const std::vector<TQuestionRec> &recs)
{
    QStringList out;
    for (const auto &r : recs)
        out << QString::fromStdString(r.Question.text());
    return out;
}

QStringList tags(int n)
{
    return tagsOf(questions(n));
}

// A question tab on Qest.txt holding `records` questions (none: no file), opened.
struct Editor : Window {
    explicit Editor(int records)
    {
        if (records >= 0)
            writeRecords(file(QStringLiteral("Qest.txt")), questions(records));
        ui->BBOpenF->click();
    }
    std::vector<TQuestionRec> stored() const { return readRecords<TQuestionRec>(file(QStringLiteral("Qest.txt"))); }
    std::int64_t position() const { return form.QuestFile.position(); }
    bool browseMode() const
    {
        return ui->btnNew->isEnabled() && ui->btnFirst->isEnabled() && ui->btnPrev->isEnabled()
            && ui->btnNext->isEnabled() && ui->btnLast->isEnabled() && !ui->btnInsert->isEnabled();
    }
    bool newQuestionMode() const
    {
        return !ui->btnNew->isEnabled() && !ui->btnFirst->isEnabled() && !ui->btnPrev->isEnabled()
            && !ui->btnNext->isEnabled() && !ui->btnLast->isEnabled() && ui->btnInsert->isEnabled();
    }
    QStringList boxes() const
    {
        return {ui->EQ->text(), ui->EA1->text(), ui->EA2->text(), ui->EA3->text(), ui->EA4->text()};
    }

    // One step of the teacher: a button, an answer to the confirmation, or typing.
    void run(const QString &step)
    {
        if (step == QLatin1String("new"))
            ui->btnNew->click();
        else if (step == QLatin1String("save"))
            ui->btnUpdate->click();
        else if (step == QLatin1String("insert"))
            ui->btnInsert->click();
        else if (step == QLatin1String("first"))
            ui->btnFirst->click();
        else if (step == QLatin1String("prior"))
            ui->btnPrev->click();
        else if (step == QLatin1String("next"))
            ui->btnNext->click();
        else if (step == QLatin1String("last"))
            ui->btnLast->click();
        else if (step.startsWith(QLatin1String("delete:"))) {
            const QString answer = step.mid(7);
            dialogs.answers.enqueue(answer == QLatin1String("yes") ? toolkit::DialogButton::Yes
                                    : answer == QLatin1String("no") ? toolkit::DialogButton::No
                                                                    : toolkit::DialogButton::Cancel);
            ui->btnDelete->click();
        } else if (step.startsWith(QLatin1String("type:"))) {
            const QString tag = step.mid(5);
            ui->EQ->setText(tag);
            ui->EA1->setText(tag + QStringLiteral(" ответ 1"));
            ui->EA2->setText(tag + QStringLiteral(" ответ 2"));
            ui->EA3->setText(tag + QStringLiteral(" ответ 3"));
            ui->EA4->setText(tag + QStringLiteral(" ответ 4"));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
};

QByteArray textBytes(const char *utf8, int repeat)
{
    return QByteArray(utf8).repeated(repeat);
}

} // namespace

class TestQuestionEditor : public QObject {
    Q_OBJECT

    korveltest::ProcessGlobals globals;

private slots:
    void init() { globals.save(); }
    void cleanup() { globals.restore(); }

    void openAMissingFile()
    {
        Editor e(-1);
        QVERIFY(QFile::exists(e.file(QStringLiteral("Qest.txt"))));
        QCOMPARE(labtest::readBytes(e.file(QStringLiteral("Qest.txt"))), QByteArray());
        QVERIFY(e.ui->EQ->isVisibleTo(&e.form) && !e.ui->BBOpenF->isVisibleTo(&e.form));
        QCOMPARE(e.ui->Label5->text(), QStringLiteral("Qest.txt"));
        QCOMPARE(e.boxes(), QStringList(5, QString()));
        QCOMPARE(e.ui->SpinEdit1->text(), QStringLiteral("1"));
        QCOMPARE(e.ui->SpinEdit2->text(), QStringLiteral("1"));
        QVERIFY(e.form.FNewQuestion);
        QVERIFY(e.browseMode());
        QCOMPARE(e.ui->btnUpdate->text(), QStringLiteral("&Записать"));
        QVERIFY(e.form.QuestFileOpen);
    }

    void openAFile_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("item");
        QTest::newRow("three records") << 3 << 0;
        QTest::newRow("the second file") << 2 << 1;
        QTest::newRow("an existing empty file") << 0 << 0;
    }
    void openAFile()
    {
        QFETCH(int, records);
        QFETCH(int, item);
        Window w;
        const QString name = item == 0 ? QStringLiteral("Qest.txt") : QStringLiteral("Qest1.txt");
        writeRecords(w.file(name), questions(records));
        w.ui->Edit1->setCurrentRow(item);
        w.ui->EQ->setText(QStringLiteral("left from before"));
        w.form.FNewQuestion = true;
        w.ui->BBOpenF->click();
        QCOMPARE(w.ui->Label5->text(), name);
        QVERIFY(w.form.QuestFileOpen);
        QCOMPARE(w.form.QuestFile.position(), std::int64_t(0));
        QCOMPARE(w.ui->btnUpdate->text(), QStringLiteral("&Записать"));
        if (records > 0) {
            QCOMPARE(w.ui->EQ->text(), QStringLiteral("r0"));
            QCOMPARE(w.ui->EA3->text(), QStringLiteral("r0 ответ 3"));
            QVERIFY(!w.form.FNewQuestion);
        } else {
            QCOMPARE(w.ui->EQ->text(), QString());
            // An existing empty file leaves the flag as the last file left it.
            QVERIFY(w.form.FNewQuestion);
        }
        QCOMPARE(readRecords<TQuestionRec>(w.file(name)).size(), std::size_t(records));
    }

    // Opening fails at one of its steps: the file cannot be opened, another
    // program holds its lock for the whole wait, or the read of the first
    // record fails. The box says why, with the file-choice view already back
    // behind it; the file stays closed, so no command can write into it (Alt+З
    // does nothing), also once the fault is gone; the next open shows record 0.
    void failedOpen_data()
    {
        QTest::addColumn<QString>("fault");
        for (const QString &fault : korveltest::fileFaultKinds())
            QTest::newRow(qPrintable(fault)) << fault;
    }
    void failedOpen()
    {
        QFETCH(QString, fault);
        Window w;
        QVERIFY(w.active());
        const QString file = w.file(QStringLiteral("Qest.txt"));
        writeRecords(file, questions(2));
        const QByteArray bytes = labtest::readBytes(file);
        korveltest::FileFault faulty(fault, w.lab.path(), QStringLiteral("Qest.txt"));
        if (!faulty.ok())
            QSKIP(qPrintable(faulty.error()));
        bool choiceAtTheBox = false;
        w.dialogs.onDialog = [&](const toolkit::DialogRequest &) {
            choiceAtTheBox = w.ui->BBOpenF->isVisibleTo(&w.form) && w.ui->Edit1->isVisibleTo(&w.form)
                          && !w.ui->EQ->isVisibleTo(&w.form) && !w.ui->btnUpdate->isVisibleTo(&w.form);
        };
        QVERIFY(faulty.on());
        w.ui->BBOpenF->click();
        faulty.off();
        const QString expected = faulty.expected();
        w.dialogs.onDialog = nullptr;
        QCOMPARE(w.dialogs.texts(), QStringList{expected});
        QVERIFY(choiceAtTheBox);
        QVERIFY(w.ui->BBOpenF->isVisibleTo(&w.form) && !w.ui->EQ->isVisibleTo(&w.form));
        QVERIFY(!w.form.QuestFileOpen);
        QVERIFY(!w.form.QuestFile.isOpen());
        // "&Записать" by its letter reaches no hidden button.
        w.dialogs.requests.clear();
        QTest::sendKeyEvent(QTest::Click, &w.form, Qt::Key(0x0417), QStringLiteral("з"), Qt::AltModifier);
        QCOMPARE(w.dialogs.texts(), QStringList());
        QCOMPARE(labtest::readBytes(file), bytes);
        // The open once the fault is gone.
        w.ui->BBOpenF->click();
        QCOMPARE(w.dialogs.texts(), QStringList());
        QVERIFY(w.form.QuestFileOpen);
        QCOMPARE(w.ui->EQ->text(), QStringLiteral("r0"));
        w.ui->btnUpdate->click();
        QCOMPARE(labtest::readBytes(file), bytes);
    }

    // A move whose read fails: the box says so, the boxes keep showing the
    // record that was current, and that record stays current: "Записать" then
    // writes it over itself, not over the record that could not be read.
    void failedMoveKeepsTheCurrentRecord()
    {
        Window w;
        const QString file = w.file(QStringLiteral("Qest.txt"));
        writeRecords(file, questions(3));
        const QByteArray bytes = labtest::readBytes(file);
        // Watched from before the open: the system tells of the reads of a file
        // only when it was watched at the file's open.
        labtest::ReadFault readFault(w.lab.path(), QStringLiteral("Qest.txt"));
        if (!readFault.ok())
            QSKIP(qPrintable(readFault.error()));
        w.ui->BBOpenF->click();
        w.ui->btnNext->click();
        readFault.setOn(true);
        w.ui->btnNext->click();
        readFault.setOn(false);
        QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("File access denied.")});
        QCOMPARE(w.ui->EQ->text(), QStringLiteral("r1"));
        QCOMPARE(w.form.QuestFile.position(), std::int64_t(1));
        w.ui->btnUpdate->click();
        QCOMPARE(labtest::readBytes(file), bytes);
        w.ui->btnNext->click();
        QCOMPARE(w.ui->EQ->text(), QStringLiteral("r2"));
    }

    // A question file that is no regular file, or holds far more records than
    // any question bank, is refused at "Открыть файл" with its name and the
    // reason, before anything is read or written; the file stays closed.
    void refusedQuestionFile_data()
    {
        QTest::addColumn<QString>("kind"); // as labtest::plantFile
        QTest::addColumn<QString>("why");
        QTest::newRow("a FIFO") << "fifo" << "it is not a regular file";
        QTest::newRow("a link to /dev/zero") << "link to /dev/zero" << "it is not a regular file";
        QTest::newRow("a folder") << "folder" << "it is not a regular file";
        QTest::newRow("10001 records") << "records 10001"
                                       << "it holds more than 10000 records, the most that a question file may have";
    }
    void refusedQuestionFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        Window w;
        const QString path = w.file(QStringLiteral("Qest.txt"));
        QVERIFY(labtest::plantFile(path, kind, int(records::kQuestionRecSize)));
        const QString before = labtest::entryState(path);
        w.ui->BBOpenF->click();
        QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("Cannot open file %1: %2.").arg(path, why)});
        QVERIFY(!w.form.QuestFileOpen);
        QVERIFY(!w.form.QuestFile.isOpen());
        QCOMPARE(labtest::entryState(path), before);
    }

    // The open file grew past any question bank (a careless copy into it):
    // "Удалить" and "Вставить", which rewrite it whole, are refused before
    // they read it, and the file stays as it stands.
    void fileGrownPastTheBoundIsNotRewritten_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("Удалить") << texts({"delete:yes"});
        QTest::newRow("Вставить") << texts({"new", "type:N", "insert"});
    }
    void fileGrownPastTheBoundIsNotRewritten()
    {
        QFETCH(QStringList, steps);
        Editor e(3);
        QVERIFY(QFile(e.file(QStringLiteral("Qest.txt"))).resize(10001 * qint64(records::kQuestionRecSize)));
        const QByteArray grown = labtest::readBytes(e.file(QStringLiteral("Qest.txt")));
        for (const QString &step : steps)
            e.run(step);
        QCOMPARE(e.dialogs.texts().last(),
                 QStringLiteral("Cannot read file %1: it holds more than 10000 records, the most that a question "
                                "file may have.")
                     .arg(e.file(QStringLiteral("Qest.txt"))));
        QCOMPARE(labtest::readBytes(e.file(QStringLiteral("Qest.txt"))), grown);
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
    }

    void closeDropsEditsAndReopensOnRecordZero()
    {
        Editor e(3);
        e.run(QStringLiteral("next"));
        e.run(QStringLiteral("new"));
        e.ui->EQ->setText(QStringLiteral("never written"));
        e.ui->BBCloseF->click();
        QVERIFY(!e.form.QuestFileOpen && !e.form.QuestFile.isOpen());
        QVERIFY(e.ui->BBOpenF->isVisibleTo(&e.form));
        // The close leaves the boxes and the buttons as they were.
        QCOMPARE(e.ui->EQ->text(), QStringLiteral("never written"));
        QCOMPARE(e.ui->btnUpdate->text(), QStringLiteral("&Записать в конец"));
        QCOMPARE(korveltest::bytesOfAll(e.stored()), korveltest::bytesOfAll(questions(3)));
        e.ui->BBOpenF->click();
        QCOMPARE(e.ui->EQ->text(), QStringLiteral("r0"));
        QCOMPARE(e.position(), std::int64_t(0));
        QVERIFY(e.browseMode());
        QCOMPARE(e.ui->btnUpdate->text(), QStringLiteral("&Записать"));
    }

    // Moves from a start: the record shown and the position after each.
    void moves_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("position");
        QTest::newRow("next") << 3 << texts({"next"}) << "r1" << 1;
        QTest::newRow("next on the last") << 3 << texts({"next", "next", "next"}) << "r2" << 2;
        QTest::newRow("prior on the first") << 3 << texts({"prior"}) << "r0" << 0;
        QTest::newRow("last then prior") << 3 << texts({"last", "prior"}) << "r1" << 1;
        QTest::newRow("first") << 3 << texts({"last", "first"}) << "r0" << 0;
        QTest::newRow("on an empty file") << 0 << texts({"next", "prior", "last", "first"}) << "" << 0;
        QTest::newRow("next after an append") << 2 << texts({"new", "type:A", "save", "next"}) << "A" << 3;
        QTest::newRow("prior after an append") << 2 << texts({"new", "type:A", "save", "prior"}) << "A" << 2;
        QTest::newRow("last after an append") << 2 << texts({"new", "type:A", "save", "last"}) << "A" << 2;
        QTest::newRow("first after an append") << 2 << texts({"new", "type:A", "save", "first"}) << "r0" << 0;
    }
    void moves()
    {
        QFETCH(int, records);
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(int, position);
        Editor e(records);
        for (const QString &s : steps)
            e.run(s);
        QCOMPARE(e.ui->EQ->text(), shown);
        QCOMPARE(e.position(), std::int64_t(position));
        QVERIFY(e.browseMode());
        QVERIFY(e.dialogs.requests.isEmpty());
    }

    void numberBoxesClampWhatTheyShow_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("shownNumber");
        QTest::addColumn<QString>("shownRight");
        QTest::newRow("zeros") << 0 << 0 << "1" << "1";
        QTest::newRow("above") << 20 << 7 << "15" << "4";
        QTest::newRow("inside") << 9 << 3 << "9" << "3";
    }
    void numberBoxesClampWhatTheyShow()
    {
        QFETCH(int, number);
        QFETCH(int, right);
        QFETCH(QString, shownNumber);
        QFETCH(QString, shownRight);
        Window w;
        const std::vector<TQuestionRec> recs{question(QStringLiteral("q"), number, right)};
        writeRecords(w.file(QStringLiteral("Qest.txt")), recs);
        w.ui->BBOpenF->click();
        QCOMPARE(w.ui->SpinEdit1->text(), shownNumber);
        QCOMPARE(w.ui->SpinEdit2->text(), shownRight);
        QCOMPARE(labtest::readBytes(w.file(QStringLiteral("Qest.txt"))), korveltest::bytesOfAll(recs));
    }

    void longestTextsShowWhole()
    {
        Window w;
        TQuestionRec r = question(QStringLiteral("x"));
        r.Question.setBytes(std::string(255, '\xE9'));
        r.Answer4.setBytes(std::string(255, 'z'));
        writeRecords(w.file(QStringLiteral("Qest.txt")), std::vector<TQuestionRec>{r});
        w.ui->BBOpenF->click();
        QCOMPARE(w.ui->EQ->text(), QString(255, QChar(0x0439)));
        QCOMPARE(w.ui->EA4->text(), QString(255, QLatin1Char('z')));
    }

    // A record whose texts fill their 255 characters is shown from the first
    // character of each: the cursor at the start, and the box's picture the
    // same as that of a box holding only the text's beginning (a box scrolled
    // to the end would show the last words instead).
    void longTextsShowFromTheirStart_data()
    {
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a long record on opening") << texts({"long"}) << QStringList();
        QTest::newRow("from a short record to a long one") << texts({"short", "long"}) << texts({"next"});
        QTest::newRow("from a long record to another") << texts({"long", "long"}) << texts({"next"});
        QTest::newRow("back to a long record") << texts({"long", "short"}) << texts({"next", "prior"});
        QTest::newRow("a long record inserted") << texts({"short"}) << texts({"new", "type:long", "insert"});
    }
    void longTextsShowFromTheirStart()
    {
        QFETCH(QStringList, records);
        QFETCH(QStringList, steps);
        const auto longText = [](const QString &box) {
            QString t = box + QStringLiteral(": начало текста, ");
            while (t.size() < 255)
                t += QStringLiteral("затем середина, ");
            return t.left(249) + QStringLiteral(" конец");
        };
        const QStringList boxNames = texts({"EQ", "EA1", "EA2", "EA3", "EA4"});
        Window w;
        std::vector<TQuestionRec> recs;
        for (const QString &kind : records) {
            TQuestionRec r = question(kind, 12, 3);
            if (kind == QLatin1String("long")) {
                r.Question.setText(longText(boxNames[0]).toStdString());
                for (int a = 1; a <= 4; ++a)
                    r.answer(a).setText(longText(boxNames[a]).toStdString());
            }
            recs.push_back(r);
        }
        writeRecords(w.file(QStringLiteral("Qest.txt")), recs);
        w.ui->BBOpenF->click();
        for (const QString &step : steps) {
            if (step == QLatin1String("next"))
                w.ui->btnNext->click();
            else if (step == QLatin1String("prior"))
                w.ui->btnPrev->click();
            else if (step == QLatin1String("new"))
                w.ui->btnNew->click();
            else if (step == QLatin1String("insert"))
                w.ui->btnInsert->click();
            else if (step == QLatin1String("type:long"))
                for (int b = 0; b < 5; ++b)
                    w.form.findChild<QLineEdit *>(boxNames[b])->setText(longText(boxNames[b]));
        }
        QVERIFY(w.dialogs.requests.isEmpty());
        // No box has the focus, so none shows a cursor in its picture.
        w.ui->BBCloseF->setFocus();
        for (int b = 0; b < 5; ++b) {
            QLineEdit *box = w.form.findChild<QLineEdit *>(boxNames[b]);
            const QString text = longText(boxNames[b]);
            QCOMPARE(box->text(), text);
            QCOMPARE(box->cursorPosition(), 0);
            const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(cursor.left() <= 6, qPrintable(boxNames[b] + QStringLiteral(": cursor at x %1").arg(cursor.left())));

            // The beginning that fits the box, in a box of the same kind and size.
            QLineEdit start(box->parentWidget());
            start.setFont(box->font());
            start.setStyleSheet(box->styleSheet());
            start.setFrame(box->hasFrame());
            start.setGeometry(box->geometry());
            start.show();
            const int room = box->width() - 24;
            int n = 1;
            while (n < text.size() && box->fontMetrics().horizontalAdvance(text.left(n + 1)) < room)
                ++n;
            start.setText(text.left(n));
            start.setCursorPosition(0);
            const QRect compared(0, 0, room, box->height());
            const QImage shown = box->grab(compared).toImage();
            const QImage expected = start.grab(compared).toImage();
            if (shown != expected) {
                labtest::saveScreenshot(shown, QStringLiteral("%1/shown-%2.png").arg(QStringLiteral(KORVEL_BINARY_DIR), boxNames[b]));
                labtest::saveScreenshot(expected,
                                        QStringLiteral("%1/expected-%2.png").arg(QStringLiteral(KORVEL_BINARY_DIR), boxNames[b]));
                QFAIL(qPrintable(boxNames[b] + QStringLiteral(" does not show its text from the first character")));
            }
        }
        for (QWidget *number : {static_cast<QWidget *>(w.ui->SpinEdit1), static_cast<QWidget *>(w.ui->SpinEdit2)})
            QCOMPARE(number->findChild<QLineEdit *>()->cursorPosition(), 0);
    }

    // The commands of the editor, each case from a file of `records` questions
    // shown at record `at`: the file, the position, the boxes and the mode after.
    void editing_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("newQuestion");

        QTest::newRow("empty file: new, save appends and leaves the end")
            << 0 << texts({"new", "type:A", "save"}) << texts({"A"}) << 1 << "A" << false;
        QTest::newRow("empty file: then prior shows record 0")
            << 0 << texts({"new", "type:A", "save", "prior"}) << texts({"A"}) << 0 << "A" << false;
        QTest::newRow("missing file: save appends")
            << -1 << texts({"type:A", "save"}) << texts({"A"}) << 1 << "A" << false;
        QTest::newRow("overwrite the current record")
            << 3 << texts({"next", "type:B", "save"}) << texts({"r0", "B", "r2"}) << 1 << "B" << false;
        QTest::newRow("append, then delete removes nothing and shows the last")
            << 2 << texts({"new", "type:A", "save", "delete:yes"}) << texts({"r0", "r1", "A"}) << 2 << "A" << false;
        QTest::newRow("append, then delete twice removes it")
            << 2 << texts({"new", "type:A", "save", "delete:yes", "delete:yes"}) << tags(2) << 1 << "r1" << false;
        QTest::newRow("append, then save writes a further last record")
            << 2 << texts({"new", "type:A", "save", "save"}) << texts({"r0", "r1", "A", "A"}) << 3 << "A" << false;
        QTest::newRow("append, save twice, a third save overwrites")
            << 2 << texts({"new", "type:A", "save", "save", "type:B", "save"}) << texts({"r0", "r1", "A", "B"}) << 3 << "B" << false;
        QTest::newRow("insert into 5 records at 2")
            << 5 << texts({"next", "next", "new", "type:N", "insert"}) << texts({"r0", "r1", "N", "r2", "r3", "r4"}) << 2 << "N" << false;
        QTest::newRow("insert at 2, then save overwrites it")
            << 5 << texts({"next", "next", "new", "type:N", "insert", "type:M", "save"})
            << texts({"r0", "r1", "M", "r2", "r3", "r4"}) << 2 << "M" << false;
        QTest::newRow("insert at the first record")
            << 3 << texts({"new", "type:N", "insert"}) << texts({"N", "r0", "r1", "r2"}) << 0 << "N" << false;
        QTest::newRow("insert into an empty file")
            << 0 << texts({"new", "type:N", "insert"}) << texts({"N"}) << 0 << "N" << false;
        QTest::newRow("insert after an append goes last")
            << 2 << texts({"new", "type:A", "save", "new", "type:N", "insert"}) << texts({"r0", "r1", "A", "N"}) << 3 << "N" << false;
        QTest::newRow("delete record 2 of 5")
            << 5 << texts({"next", "next", "delete:yes"}) << texts({"r0", "r1", "r3", "r4"}) << 2 << "r3" << false;
        QTest::newRow("delete record 4 of 5")
            << 5 << texts({"last", "delete:yes"}) << tags(4) << 3 << "r3" << false;
        QTest::newRow("delete record 0 of 5")
            << 5 << texts({"delete:yes"}) << texts({"r1", "r2", "r3", "r4"}) << 0 << "r1" << false;
        QTest::newRow("delete the only record")
            << 1 << texts({"delete:yes"}) << QStringList() << 0 << "" << false;
        QTest::newRow("delete in an empty file") << 0 << texts({"delete:yes"}) << QStringList() << 0 << "" << false;
        QTest::newRow("delete answered No") << 3 << texts({"next", "delete:no"}) << tags(3) << 1 << "r1" << false;
        QTest::newRow("delete with the box closed goes on")
            << 3 << texts({"next", "delete:closed"}) << texts({"r0", "r2"}) << 1 << "r2" << false;
        QTest::newRow("new then delete shows the record again")
            << 3 << texts({"next", "new", "type:X", "delete:yes"}) << tags(3) << 1 << "r1" << false;
        QTest::newRow("new then delete answered No keeps the new question")
            << 3 << texts({"next", "new", "type:X", "delete:no"}) << tags(3) << 1 << "X" << true;
        QTest::newRow("new then delete in an empty file")
            << 0 << texts({"new", "type:X", "delete:yes"}) << QStringList() << 0 << "" << false;
        QTest::newRow("new then delete after an append empties the boxes")
            << 2 << texts({"new", "type:A", "save", "new", "type:X", "delete:yes"}) << texts({"r0", "r1", "A"}) << 3 << "" << false;
        QTest::newRow("missing file: delete only clears the flag")
            << -1 << texts({"type:X", "delete:yes"}) << QStringList() << 0 << "" << false;
        QTest::newRow("a 17th record inserted")
            << 16 << texts({"last", "new", "type:N", "insert"}) << tags(15) + texts({"N", "r15"}) << 15 << "N" << false;
        QTest::newRow("a 17th record inserted and deleted")
            << 16 << texts({"last", "new", "type:N", "insert", "delete:yes"}) << tags(16) << 15 << "r15" << false;
        QTest::newRow("delete record 0 of 16 holds the 15 behind it")
            << 16 << texts({"delete:yes"}) << tags(16).mid(1) << 0 << "r1" << false;
    }
    void editing()
    {
        QFETCH(int, records);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, file);
        QFETCH(int, position);
        QFETCH(QString, shown);
        QFETCH(bool, newQuestion);
        Editor e(records);
        for (const QString &s : steps)
            e.run(s);
        QCOMPARE(tagsOf(e.stored()), file);
        QCOMPARE(e.position(), std::int64_t(position));
        QCOMPARE(e.ui->EQ->text(), shown);
        QCOMPARE(e.form.FNewQuestion, newQuestion);
        QVERIFY(newQuestion ? e.newQuestionMode() : e.browseMode());
        QCOMPARE(e.ui->btnUpdate->text(), newQuestion ? QStringLiteral("&Записать в конец") : QStringLiteral("&Записать"));
        // No error box; each delete asked once.
        for (const auto &r : e.dialogs.requests) {
            QCOMPARE(r.kind, toolkit::DialogKind::Confirmation);
            QCOMPARE(r.caption, QStringLiteral("Confirm"));
            QCOMPARE(r.text, QStringLiteral("Вы уверены, что хотите удалить текущую запись?"));
        }
        QCOMPARE(e.dialogs.requests.size(), int(steps.filter(QStringLiteral("delete:")).size()));
        // No copy of a rewrite is left behind.
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
    }

    // The records moved by an insert and a delete are stored byte for byte, and
    // the new record carries the bytes of the buffer behind its texts.
    void rewritesKeepEveryByte()
    {
        Editor e(5);
        e.run(QStringLiteral("next"));
        e.run(QStringLiteral("next"));
        e.run(QStringLiteral("new"));
        e.ui->EQ->setText(QStringLiteral("N"));
        e.ui->SpinEdit1->setText(QStringLiteral("12"));
        e.ui->SpinEdit2->setText(QStringLiteral("3"));
        e.run(QStringLiteral("insert"));
        // The buffer held record 2 as shown; the boxes replaced its texts.
        TQuestionRec expected = question(QStringLiteral("r2"), 3, 3);
        expected.Number = 12;
        expected.RightAnswer = 3;
        expected.Question.setText("N");
        for (int a = 1; a <= 4; ++a)
            expected.answer(a).setText("");
        std::vector<TQuestionRec> file = questions(5);
        file.insert(file.begin() + 2, expected);
        QCOMPARE(korveltest::bytesOfAll(e.stored()), korveltest::bytesOfAll(file));
        e.run(QStringLiteral("delete:yes"));
        QCOMPARE(korveltest::bytesOfAll(e.stored()), korveltest::bytesOfAll(questions(5)));
    }

    void longTextsAreCutWhenStored()
    {
        Editor e(1);
        const QString long300 = QString(300, QChar(0x0436));
        e.ui->EQ->setText(long300);
        e.ui->EA2->setText(QString(300, QLatin1Char('a')));
        e.run(QStringLiteral("save"));
        const TQuestionRec r = e.stored().at(0);
        QCOMPARE(QByteArray::fromStdString(std::string(r.Question.bytes())), textBytes("\xE6", 255));
        QCOMPARE(QByteArray::fromStdString(std::string(r.Answer2.bytes())), textBytes("a", 255));
        QCOMPARE(e.ui->EQ->text(), long300);
        e.run(QStringLiteral("first"));
        QCOMPARE(e.ui->EQ->text(), long300.left(255));
    }

    void numberBoxesAsStored_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("storedNumber");
        QTest::addColumn<int>("storedRight");
        QTest::newRow("empty boxes store 1") << "" << "" << 1 << 1;
        QTest::newRow("typed out of range, stored as typed") << "20" << "9" << 20 << 9;
        QTest::newRow("a sign alone stores 1") << "-" << "7" << 1 << 7;
    }
    void numberBoxesAsStored()
    {
        QFETCH(QString, number);
        QFETCH(QString, right);
        QFETCH(int, storedNumber);
        QFETCH(int, storedRight);
        Editor e(1);
        e.ui->SpinEdit1->setText(number);
        e.ui->SpinEdit2->setText(right);
        e.run(QStringLiteral("save"));
        QCOMPARE(e.stored().at(0).Number, storedNumber);
        QCOMPARE(e.stored().at(0).RightAnswer, storedRight);
    }

    // Alt+З presses "&Записать" while the number box keeps the focus: the number
    // typed out of range is stored as typed; leaving the box brings it into range.
    void saveByItsLetterWhileTheNumberBoxHasTheFocus()
    {
        Editor e(1);
        QVERIFY(e.active());
        e.ui->SpinEdit1->setFocus();
        QTRY_VERIFY(e.ui->SpinEdit1->hasFocus());
        QTest::keyClick(e.ui->SpinEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e.ui->SpinEdit1, QStringLiteral("20"));
        QTest::sendKeyEvent(QTest::Click, e.ui->SpinEdit1, Qt::Key(0x0417), QStringLiteral("з"), Qt::AltModifier);
        QTRY_COMPARE(e.stored().at(0).Number, 20);
        QVERIFY(e.ui->SpinEdit1->hasFocus());
        e.ui->EQ->setFocus();
        QTRY_COMPARE(e.ui->SpinEdit1->text(), QStringLiteral("15"));
    }

    // "Новая запись", then each box clicked and typed into at once, through the
    // window as the user's input arrives (no wait between the click and the
    // keys), and "Записать" clicked: the appended record holds every text as
    // typed. The number boxes are emptied first, as the teacher does.
    void typingRightAfterAClickOnEachBox()
    {
        Editor e(2);
        QVERIFY(e.active());
        e.run(QStringLiteral("new"));
        e.ui->SpinEdit1->setText(QString());
        e.ui->SpinEdit2->setText(QString());
        QWindow *window = e.form.windowHandle();
        const auto clickOn = [&](QWidget *w) {
            QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(&e.form, w->rect().center()));
        };
        const std::pair<QWidget *, QString> typing[] = {
            {e.ui->EQ, QStringLiteral("Which gain?")},
            {e.ui->EA1, QStringLiteral("ten")},
            {e.ui->EA2, QStringLiteral("twenty")},
            {e.ui->EA3, QStringLiteral("thirty")},
            {e.ui->EA4, QStringLiteral("forty")},
            {e.ui->SpinEdit1->findChild<QLineEdit *>(), QStringLiteral("12")},
            {e.ui->SpinEdit2->findChild<QLineEdit *>(), QStringLiteral("3")},
        };
        for (const auto &[box, text] : typing) {
            clickOn(box);
            QTest::keyClicks(nullptr, text);
        }
        clickOn(e.ui->btnUpdate);
        QCOMPARE(e.dialogs.texts(), QStringList());
        const std::vector<TQuestionRec> stored = e.stored();
        QCOMPARE(stored.size(), std::size_t(3));
        const TQuestionRec &r = stored[2];
        QCOMPARE(QStringList({QString::fromStdString(r.Question.text()), QString::fromStdString(r.Answer1.text()),
                              QString::fromStdString(r.Answer2.text()), QString::fromStdString(r.Answer3.text()),
                              QString::fromStdString(r.Answer4.text())}),
                 QStringList({typing[0].second, typing[1].second, typing[2].second, typing[3].second, typing[4].second}));
        QCOMPARE(r.Number, 12);
        QCOMPARE(r.RightAnswer, 3);
    }

    void clearEditsKeepsNumbersAndTheList()
    {
        Editor e(2);
        e.ui->SpinEdit1->setValue(7);
        e.run(QStringLiteral("new"));
        QCOMPARE(e.boxes(), QStringList(5, QString()));
        QCOMPARE(e.ui->SpinEdit1->text(), QStringLiteral("7"));
        QCOMPARE(e.ui->SpinEdit2->text(), QStringLiteral("1"));
        QCOMPARE(e.ui->Edit1->count(), 2);
        QCOMPARE(e.ui->Edit1->currentRow(), 0);
        // The position did not move: the new question goes in front of record 0.
        QCOMPARE(e.position(), std::int64_t(0));
    }

    // An insert at the file-size limit (as a full disk): the copy cannot be
    // written, so the file stays as it was and the box says "Disk full."; the
    // editor stays in its mode with the question typed.
    void insertAtTheFileSizeLimit()
    {
        Editor e(5);
        e.run(QStringLiteral("next"));
        e.run(QStringLiteral("new"));
        e.run(QStringLiteral("type:N"));
        const QByteArray before = labtest::readBytes(e.file(QStringLiteral("Qest.txt")));
        records::ignoreFileSizeSignal(); // as Korvel does at its start
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        small.rlim_cur = 5 * sizeof(TQuestionRec) + 100;
        ::setrlimit(RLIMIT_FSIZE, &small);
        e.run(QStringLiteral("insert"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(e.dialogs.texts(), QStringList{QStringLiteral("Disk full.")});
        QCOMPARE(labtest::readBytes(e.file(QStringLiteral("Qest.txt"))), before);
        QCOMPARE(QDir::current().entryList({QStringLiteral("*.rewrite*")}, QDir::Files), QStringList());
        QVERIFY(e.newQuestionMode());
        QVERIFY(e.form.FNewQuestion);
        QCOMPARE(e.ui->EQ->text(), QStringLiteral("N"));
    }

    // A save whose write fails (the file may grow no further) ends at the
    // write: the file keeps its bytes, the editor keeps its mode, the caption
    // of "Записать", the typed texts, and the buffer already holds them.
    void failingSave_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("newQuestion");
        QTest::newRow("a new question") << 3 << texts({"new", "type:N"}) << true;
        QTest::newRow("the second save of an append") << 3 << texts({"new", "type:A", "save", "type:N"}) << false;
        QTest::newRow("into a file the open created") << -1 << texts({"type:N"}) << true;
    }
    void failingSave()
    {
        QFETCH(int, records);
        QFETCH(QStringList, before);
        QFETCH(bool, newQuestion);
        Editor e(records);
        for (const QString &step : before)
            e.run(step);
        const QByteArray bytes = labtest::readBytes(e.file(QStringLiteral("Qest.txt")));
        const QString caption = e.ui->btnUpdate->text();
        QCOMPARE(e.form.FNewQuestion, newQuestion);
        const bool browse = e.browseMode();
        QVERIFY(browse || e.newQuestionMode());
        {
            // The file may not grow: the append's write fails as on a full disk.
            records::ignoreFileSizeSignal(); // as Korvel does at its start
            rlimit old {};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit limit = old;
            limit.rlim_cur = rlim_t(bytes.size());
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            e.run(QStringLiteral("save"));
            ::setrlimit(RLIMIT_FSIZE, &old);
        }
        QCOMPARE(e.dialogs.texts(), QStringList{QStringLiteral("Disk full.")});
        QCOMPARE(labtest::readBytes(e.file(QStringLiteral("Qest.txt"))), bytes);
        QCOMPARE(e.form.FNewQuestion, newQuestion);
        QCOMPARE(e.browseMode(), browse);
        QCOMPARE(e.newQuestionMode(), !browse);
        QCOMPARE(e.ui->btnUpdate->text(), caption);
        QCOMPARE(e.boxes(), (texts({"N", "N ответ 1", "N ответ 2", "N ответ 3", "N ответ 4"})));
        QCOMPARE(QString::fromStdString(e.form.QuestRec.Question.text()), QStringLiteral("N"));
        QCOMPARE(QString::fromStdString(e.form.QuestRec.Answer4.text()), QStringLiteral("N ответ 4"));
        // Once the file may grow again the same save goes through.
        e.dialogs.requests.clear();
        e.run(QStringLiteral("save"));
        QVERIFY(e.dialogs.requests.isEmpty());
        QCOMPARE(tagsOf(e.stored()).last(), QStringLiteral("N"));
        QVERIFY(e.browseMode());
        QCOMPARE(e.ui->btnUpdate->text(), QStringLiteral("&Записать"));
    }

    // The real box, once: Enter answers Yes, Esc answers No, a close goes on.
    void realConfirmationBox_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("file");
        QTest::newRow("enter answers yes") << 0 << texts({"r1"});
        QTest::newRow("escape answers no") << 1 << tags(2);
        QTest::newRow("closing the box goes on") << 2 << texts({"r1"});
    }
    void realConfirmationBox()
    {
        QFETCH(int, action);
        QFETCH(QStringList, file);
        Editor e(2);
        const toolkit::DialogResponder recorder = toolkit::setDialogResponder({});
        QString seenText;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            seenText = box->text();
            if (action == 0)
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == 1)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        poll.start();
        e.ui->btnDelete->click();
        toolkit::setDialogResponder(recorder);
        QCOMPARE(seenText, QStringLiteral("Вы уверены, что хотите удалить текущую запись?"));
        QCOMPARE(tagsOf(e.stored()), file);
    }
};

KORVEL_TEST_MAIN(TestQuestionEditor)
#include "tst_questioneditor.moc"
