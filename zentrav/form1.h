// Zentrav's main window: the page book through which the student passes
// (title, registration, theory, test, bench), with all of the program's logic
// in its event handlers.
//
// The window's controls come from form1.ui; the bench group and the right
// column of the bench page come from benchgroup.ui and benchcolumn.ui, hosted
// by the main form. The handlers are split by concern into files:
//   form1.cpp          window, set-up, page moves, leaving
//   registration.cpp   BitBtn4Click
//   admissiontest.cpp  NextQuestion, BitBtn6Click, dxfTimer1EndOfTime
//   bench.cpp          power, track bars, shared bench steps
//   switches.cpp       ChS1Click to ChS9Click
#pragma once

#include "records/recordfile.h"
#include "records/records.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class TForm1;
class BenchGroup;
class BenchColumn;
} // namespace Ui

namespace zentrav {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The generated form and the two bench forms, for the handlers and for tests.
    Ui::TForm1 *ui() const { return ui_.get(); }
    Ui::BenchGroup *bench() const { return bench_; }
    Ui::BenchColumn *column() const { return column_; }

    // Program state: the record files with their one-record buffers, and the
    // counters of the test.
    records::RecordFile StudFile;
    records::TStudentRec StudRec{};
    records::RecordFile QuestFile;
    records::TQuestionRec QuestRec{};
    int QuestIndex = 0;
    int QuestNo = 0;
    int RightCount = 0;

    // Set-up and page flow.
    void FormCreate();
    void dxfColorButton2Click();
    void dxfColorButton3Click();
    void dxfColorButton1Click();
    void BitBtn1Click();
    void BitBtn2Click();

    // Registration and the admission test.
    void BitBtn4Click();
    void NextQuestion();
    void BitBtn6Click();
    void dxfTimer1EndOfTime();

    // The bench.
    void SpeedButton1Click();
    void TB1Change();
    void TB2Change();
    void ChS1Click();
    void ChS2Click();
    void ChS3Click();
    void ChS4Click();
    void ChS5Click();
    void ChS6Click();
    void ChS7Click();
    void ChS8Click();
    void ChS9Click();
    void RandomBalance();
    static QString TenthsText(int p);
    void CheckWorkDone();
    void SaveStudRec();

    // Writes the fields that the test and the bench have set in StudRec since
    // the last write-back over the student's record, under the journal's lock,
    // finding the record again by the code when the journal has changed under
    // us; every other field keeps what the journal holds (the teacher's
    // corrections), and StudRec takes it.
    void WriteStudentBack();

    // Starts the theory page's browser engine in the background (idle time
    // after the first paint); ready runs once it is running. The navigation
    // itself stays with registration.
    void PrepareTheoryPage(std::function<void()> ready = {});
    // Runs `loaded` each time a navigation of the theory page has finished,
    // with true when the page loaded.
    void WatchTheoryPage(std::function<void(bool ok)> loaded);

    // Ends the program from its own buttons (the frame cannot close the window).
    void closeByProgram();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectEvents();
    void connectBenchEvents();

    std::unique_ptr<Ui::TForm1> ui_;
    Ui::BenchGroup *bench_ = nullptr;
    Ui::BenchColumn *column_ = nullptr;
    bool closingByProgram_ = false;

    // The bench's own steps and readings (bench.cpp, switches.cpp).
    void RandomInput(QLabel *Label, const QString &Prefix);
    void ShowSwitchPosition(int n);
    bool SwitchesMatch(const char *pattern) const;
    bool PowerOn() const;
    bool Balanced() const;
    void MeasureParameter(int mark, const QString &message);

    // The test's steps (registration.cpp, admissiontest.cpp).
    void DrawQuestion();
    void EndTest();
    // The fields of StudRec (records::field bits) set since the last write-back
    // that went through: a failed write-back leaves them for the next one.
    unsigned pendingFields_ = 0;
    // The question whose answer NextQuestion has counted: a call repeated after
    // a failed file step goes on with the steps but does not count it again.
    int countedQuestNo_ = 0;
};

} // namespace zentrav
