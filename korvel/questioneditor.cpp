// The question tab: choosing, opening and closing a question file, showing
// and browsing its records, and the four commands that change it.
//
// The current record is the position of QuestFile: every command that shows a
// record leaves the position on it, and only an append leaves it at the end.
// Insert and delete rewrite the file whole under its exclusive lock, through the
// safe rewrite of records/: a full copy next to the file first, so a write that
// fails in the middle loses no question; a file past the bound of records.h is
// refused, not read.
// Opening a file first completes an interrupted rewrite of it (restorecopy.h).
#include "form1.h"
#include "restorecopy.h"

#include "ui_form1.h"

#include "records/datafiles.h"
#include "records/saferewrite.h"

#include "toolkit/dialogs.h"
#include "toolkit/errors.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QListWidget>

namespace korvel {
namespace {

const char *const kDeleteQuestion = "Вы уверены, что хотите удалить текущую запись?";

QString textOf(const records::ShortString<255> &s)
{
    return QString::fromStdString(s.text());
}

// Every record of the open file, read from the start in one go; a file grown
// past any question file is refused before it is read.
std::vector<records::TQuestionRec> allQuestions(records::RecordFile &file)
{
    const std::int64_t n = file.recordCountWithinBound();
    std::vector<records::TQuestionRec> all(static_cast<std::size_t>(n));
    file.seek(0);
    all.resize(n > 0 ? file.readMany(all.data(), all.size()) : 0);
    return all;
}

} // namespace

void TForm1::SetQuestionView(bool editor)
{
    QWidget *const editorView[] = {ui_->BBCloseF, ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4,
                                   ui_->SpinEdit1, ui_->SpinEdit2, ui_->EQ, ui_->EA1, ui_->EA2, ui_->EA3, ui_->EA4,
                                   ui_->btnNew, ui_->btnInsert, ui_->btnUpdate, ui_->btnDelete, ui_->btnFirst,
                                   ui_->btnPrev, ui_->btnNext, ui_->btnLast, ui_->Label5};
    for (QWidget *w : editorView)
        w->setVisible(editor);
    ui_->Edit1->setVisible(!editor);
    ui_->BBOpenF->setVisible(!editor);
}

void TForm1::BBOpenFClick()
{
    try {
        OpenQuestionFile();
    } catch (...) {
        // A file that could not be opened and read stays closed: the tab goes
        // back to the file choice, so that no box shows what the file does not
        // hold and no command writes into a file that was never read.
        if (QuestFile.isOpen()) {
            try {
                QuestFile.close();
            } catch (...) {
                // The box shows the failure that brought us here.
            }
        }
        SetQuestionView(false);
        throw;
    }
}

void TForm1::OpenQuestionFile()
{
    SetQuestionView(true);
    QListWidgetItem *chosen = ui_->Edit1->currentItem();
    if (!chosen)
        throw toolkit::EControlError(QStringLiteral("List index out of bounds (-1)"));
    const QString name = chosen->text();
    ui_->Label5->setText(name);
    for (QLineEdit *box : {ui_->EQ, ui_->EA1, ui_->EA2, ui_->EA3, ui_->EA4})
        box->clear();
    QuestFile.bind(records::dataPath(name.toStdString()));
    if (records::fileExists(QuestFile.name())) {
        QuestFile.openExisting(records::kQuestionRecSize);
        settleInterruptedRewrite(QuestFile);
        if (QuestFile.recordCount() > 0) {
            QuestFile.seek(0);
            ShowQuestion();
            FNewQuestion = false;
        }
    } else {
        QuestFile.createOrEmpty(records::kQuestionRecSize);
        FNewQuestion = true;
    }
    SetBrowseMode(true);
    ui_->btnUpdate->setText(QStringLiteral("&Записать"));
    QuestFileOpen = true;
}

void TForm1::BBCloseFClick()
{
    SetQuestionView(false);
    if (QuestFileOpen)
        QuestFile.close();
    QuestFileOpen = false;
}

void TForm1::ShowQuestion()
{
    QuestFile.read(&QuestRec);
    ui_->SpinEdit1->setValue(QuestRec.Number);
    ui_->SpinEdit2->setValue(QuestRec.RightAnswer);
    ui_->EQ->setText(textOf(QuestRec.Question));
    ui_->EA1->setText(textOf(QuestRec.Answer1));
    ui_->EA2->setText(textOf(QuestRec.Answer2));
    ui_->EA3->setText(textOf(QuestRec.Answer3));
    ui_->EA4->setText(textOf(QuestRec.Answer4));
    // Setting a text leaves the cursor behind its last character, and a box
    // scrolls to keep the cursor in view: a long question would show its end
    // with its first words cut off. Every box shows its text from the start.
    for (QLineEdit *box : {ui_->EQ, ui_->EA1, ui_->EA2, ui_->EA3, ui_->EA4})
        box->setCursorPosition(0);
    for (QWidget *number : {static_cast<QWidget *>(ui_->SpinEdit1), static_cast<QWidget *>(ui_->SpinEdit2)})
        if (auto *box = number->findChild<QLineEdit *>())
            box->setCursorPosition(0);
    QuestFile.seek(QuestFile.position() - 1);
}

void TForm1::SetBrowseMode(bool browse)
{
    for (QWidget *w : {static_cast<QWidget *>(ui_->btnNew), static_cast<QWidget *>(ui_->btnFirst),
                       static_cast<QWidget *>(ui_->btnPrev), static_cast<QWidget *>(ui_->btnNext),
                       static_cast<QWidget *>(ui_->btnLast)})
        w->setEnabled(browse);
    ui_->btnInsert->setEnabled(!browse);
}

void TForm1::GoToQuestion(TQuestionMove move)
{
    SetBrowseMode(true);
    std::int64_t p = QuestFile.position();
    const std::int64_t n = QuestFile.recordCount();
    if (n == 0)
        return;
    switch (move) {
    case qmFirst:
        p = 0;
        break;
    case qmLast:
        p = n - 1;
        break;
    case qmNext:
        if (QuestFile.position() >= n - 1)
            return;
        p = QuestFile.position() + 1;
        break;
    case qmPrior:
        if (QuestFile.position() <= 0)
            return;
        p = QuestFile.position() - 1;
        break;
    }
    const std::int64_t shown = QuestFile.position();
    QuestFile.seek(p);
    try {
        ShowQuestion();
    } catch (...) {
        // The boxes still show the record that was current: it stays current,
        // so that "Записать" cannot put it over the record that was not read.
        QuestFile.seek(shown);
        throw;
    }
    FNewQuestion = false;
}

void TForm1::btnFirstClick()
{
    GoToQuestion(qmFirst);
}

void TForm1::btnPrevClick()
{
    GoToQuestion(qmPrior);
}

void TForm1::btnNextClick()
{
    GoToQuestion(qmNext);
}

void TForm1::btnLastClick()
{
    GoToQuestion(qmLast);
}

void TForm1::btnNewClick()
{
    NewQuestion();
}

void TForm1::btnUpdateClick()
{
    SaveQuestion();
}

void TForm1::btnInsertClick()
{
    InsertQuestion();
}

void TForm1::btnDeleteClick()
{
    DeleteQuestion();
}

void TForm1::FormToQuestion()
{
    QuestRec.Number = ui_->SpinEdit1->value();
    QuestRec.RightAnswer = ui_->SpinEdit2->value();
    QuestRec.Question.setText(ui_->EQ->text().toStdString());
    QuestRec.Answer1.setText(ui_->EA1->text().toStdString());
    QuestRec.Answer2.setText(ui_->EA2->text().toStdString());
    QuestRec.Answer3.setText(ui_->EA3->text().toStdString());
    QuestRec.Answer4.setText(ui_->EA4->text().toStdString());
}

// The window's own edit boxes: not the text part of a number box, nor the
// in-place editor of the journal's grid.
void TForm1::ClearEdits()
{
    const auto boxes = findChildren<QLineEdit *>();
    for (QLineEdit *box : boxes) {
        QWidget *parent = box->parentWidget();
        if (qobject_cast<QAbstractSpinBox *>(parent))
            continue;
        if (parent && qobject_cast<QAbstractItemView *>(parent->parentWidget()))
            continue;
        box->clear();
    }
}

void TForm1::NewQuestion()
{
    ClearEdits();
    FNewQuestion = true;
    SetBrowseMode(false);
    ui_->btnUpdate->setText(QStringLiteral("&Записать в конец"));
}

void TForm1::SaveQuestion()
{
    std::int64_t p = QuestFile.position();
    FormToQuestion();
    {
        records::FileLock lock(QuestFile, records::LockKind::Exclusive);
        if (FNewQuestion) {
            const std::int64_t n = QuestFile.recordCount();
            QuestFile.seek(n);
            p = n + 1;
        }
        QuestFile.write(&QuestRec);
    }
    QuestFile.seek(p);
    FNewQuestion = false;
    SetBrowseMode(true);
    ui_->btnUpdate->setText(QStringLiteral("&Записать"));
}

void TForm1::InsertQuestion()
{
    FormToQuestion();
    const std::int64_t p = QuestFile.position();
    {
        records::WholeFileRewrite rewrite(QuestFile);
        std::vector<records::TQuestionRec> all = allQuestions(QuestFile);
        // The records in front of the position are read one by one up to it: a
        // position past the end meets the end of the file first.
        if (p > static_cast<std::int64_t>(all.size()))
            throw records::EInOutError(records::kReadBeyondEnd);
        all.insert(all.begin() + p, QuestRec);
        rewrite.rewrite(all.data(), all.size(), static_cast<std::size_t>(p));
    }
    QuestFile.seek(p);
    ShowQuestion();
    ui_->btnUpdate->setText(QStringLiteral("&Записать"));
    SetBrowseMode(true);
    FNewQuestion = false;
}

void TForm1::DeleteQuestion()
{
    if (toolkit::confirm(QString::fromUtf8(kDeleteQuestion)) == toolkit::DialogButton::No)
        return;

    if (FNewQuestion) {
        if (QuestFile.position() < QuestFile.recordCount())
            ShowQuestion();
        else
            ClearEdits();
        FNewQuestion = false;
        SetBrowseMode(true);
        ui_->btnUpdate->setText(QStringLiteral("&Записать"));
        return;
    }

    std::int64_t p = QuestFile.position();
    const std::int64_t n = QuestFile.recordCount();
    if (p < n - 1) {
        {
            records::WholeFileRewrite rewrite(QuestFile);
            std::vector<records::TQuestionRec> all = allQuestions(QuestFile);
            all.erase(all.begin() + p);
            rewrite.rewrite(all.data(), all.size(), static_cast<std::size_t>(p));
        }
        QuestFile.seek(p);
        ShowQuestion();
        return;
    }
    // The last record, or the end of the file: nothing follows that must move.
    {
        records::FileLock lock(QuestFile, records::LockKind::Exclusive);
        QuestFile.seek(p);
        if (p < n)
            QuestFile.truncate();
    }
    p = p - 1;
    if (p >= 0) {
        QuestFile.seek(p);
        ShowQuestion();
    } else {
        ClearEdits();
    }
}

} // namespace korvel
