// Korvel's main window: the teacher's console, behind the access check.
//
// Two tabs on the right of the page control PC1: TS1, the editor of the two
// question files, and TS2, the student journal. All of the program's logic is in
// the window's handlers and methods, split by concern into files:
//   form1.cpp           start (the access check), set-up, keys, close
//   questioneditor.cpp  open, close, show and move; new, save, insert, delete
//   journal.cpp         the journal tab: load, new row, save, delete, print
// The controls come from form1.ui; the buttons run their handlers through the
// user-event boundary, so every failure ends in the default error box.
//
// The question editor's current record is the position of QuestFile; the
// journal file is open exactly while TS2 is shown. Insert and delete of a
// question and the journal's save and delete rewrite their file whole through
// records/saferewrite, which cannot lose a record when a write fails; the
// journal's grid is first merged with what Zentrav wrote since the grid was
// filled (records/journalmerge), so a save keeps the students' records.
#pragma once

#include "records/journalmerge.h"
#include "records/recordfile.h"
#include "records/records.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace korvel {

namespace Ui {
class TForm1;
} // namespace Ui

enum TQuestionMove { qmFirst = 0, qmLast = 1, qmNext = 2, qmPrior = 3 };

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    Ui::TForm1 *ui() const { return ui_.get(); }

    // Program state. Every file closed and every flag false at start.
    records::RecordFile QuestFile;
    records::TQuestionRec QuestRec{};
    bool QuestFileOpen = false;
    records::RecordFile StudFile;
    records::TStudentRec StudRec{};
    bool FNewQuestion = false;
    bool FNewStudent = false;

    // Start, set-up and close (form1.cpp).
    // The access check, then the set-up. False when the password window was
    // closed without the code: the program then ends at once, showing nothing.
    bool FormCreate();
    bool AccessCheck();
    void SetUp();
    void FormClose();

    // The question file (questioneditor.cpp).
    void BBOpenFClick();
    void BBCloseFClick();
    void ShowQuestion();
    void SetBrowseMode(bool browse);
    void GoToQuestion(TQuestionMove move);
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnNewClick();
    void btnUpdateClick();
    void btnInsertClick();
    void btnDeleteClick();
    void FormToQuestion();
    void ClearEdits();
    void NewQuestion();
    void SaveQuestion();
    void InsertQuestion();
    void DeleteQuestion();
    // The question tab's view: the file choice (false) or the editor (true).
    void SetQuestionView(bool editor);

    // The journal (journal.cpp).
    void PC1Change();
    void btnNew1Click();
    void btnUpdate1Click();
    void btnDelete1Click();
    void Button1Click();
    // Shows rec in grid row Index + 1; StudRec then holds rec, as after a read.
    void LoadStudentRow(int Index, const records::TStudentRec &rec);
    void RowToStudent(int Row);
    void NewStudentRow();
    void InsertBlankStudentRow();
    void SaveJournal();
    void DeleteStudentRow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectEvents();
    // The steps of BBOpenFClick, which puts the tab back to the file choice
    // when one of them fails.
    void OpenQuestionFile();
    void EnterJournal();
    void LeaveJournal();
    // The journal tab after a failed entry: the file closed, the grid without
    // records (one blank data row) and without a base, so that no action can
    // write rows that were not read from the file; each journal action then
    // fails on the closed file until the tab is entered again.
    void ShowJournalNotRead();
    // Fills the grid from the open journal as entering the tab does: with
    // records, every record in its row, the current cell on row 1, column 1 and
    // no row pending; then RowCount := record count + 1, or 2 for none.
    void FillJournalFromFile();
    // The records of grid rows 1 to RowCount - 1, through StudRec.
    std::vector<records::TStudentRec> JournalRows();
    // Writes `rows` (each showing base record rowBase[k], or none) merged with
    // what the file holds now, under the journal's exclusive lock; then shows
    // the merged journal in the grid, which becomes the new base.
    void WriteJournal(const std::vector<records::TStudentRec> &rows, const std::vector<std::int64_t> &rowBase);
    void ShowMergedJournal(const std::vector<records::TStudentRec> &rows, const records::JournalMerge &merged);
    void SetJournalButtonsVisible(bool visible);

    // The journal as the grid was last filled from it or wrote it: the base of
    // the next save's merge. For each data row, the base record it shows, or
    // records::kNewRow for a row that shows none (added, or left over).
    std::vector<records::TStudentRec> FJournalBase;
    std::vector<std::int64_t> FRowRecord;

    std::unique_ptr<Ui::TForm1> ui_;
};

} // namespace korvel
