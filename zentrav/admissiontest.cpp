// The admission test: ten questions, 1 to 5 from "Qest.txt" and 6 to 10 from
// "Qest1.txt", each confirmed by "OK" (BitBtn6Click) or, from question 2 on, by
// the end of the 45-second countdown (dxfTimer1EndOfTime). NextQuestion scores
// the confirmed answer by the ticked box's Tag, draws the next question, and
// after the tenth writes the score and the verdict into the student's record:
// 7 or more right answers open the bench, fewer end the program.
//
// Recovery from a failed file step (a missing "Qest1.txt", an empty question
// file, a failing journal write): the countdown is stopped, so that it does not
// go on confirming the same answer, and the page stays on the question. A new
// "OK" repeats the steps from where they failed without counting the answer a
// second time; "Закрыть" leaves at any time.
#include "form1.h"

#include "ui_form1.h"

#include "records/datafiles.h"
#include "toolkit/convert.h"
#include "toolkit/dialogs.h"
#include "toolkit/guarded.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

namespace zentrav {
namespace {

constexpr int kPassMark = 7;
constexpr int kSwitchFileAfter = 5;
constexpr int kLastQuestion = 10;

} // namespace

void TForm1::NextQuestion()
{
    toolkit::TdxfTimer *countdown = ui_->dxfTimer1;
    countdown->stop();
    countdown->start();
    countdown->reset();
    auto stopOnFailure = qScopeGuard([countdown] { countdown->stop(); });

    if (countedQuestNo_ != QuestNo) {
        for (const toolkit::TdxfCheckBox *box : {ui_->dxf1, ui_->dxf2, ui_->dxf3, ui_->dxf4})
            if (box->checked() && box->tag() == QuestRec.RightAnswer)
                ++RightCount;
        countedQuestNo_ = QuestNo;
    }

    if (QuestNo == kSwitchFileAfter) {
        if (QuestFile.isOpen())
            QuestFile.close();
        QuestFile.bind(records::dataPath(records::kQuestFile2));
        QuestFile.openExisting(records::kQuestionRecSize);
    }

    if (QuestNo == kLastQuestion) {
        stopOnFailure.dismiss();
        EndTest();
        return;
    }

    DrawQuestion();
    ++QuestNo;
    ui_->ST1->setCaption(QStringLiteral("Вопрос № ") + toolkit::IntToStr(QuestNo));
    stopOnFailure.dismiss();
}

void TForm1::EndTest()
{
    ui_->dxfTimer1->stop();
    if (QuestFile.isOpen())
        QuestFile.close();

    // The verdict goes into the journal before any message: while a box is
    // shown the program may be ended from outside, and a failed test must never
    // stand there as passed.
    const bool passed = RightCount >= kPassMark;
    StudRec.Result.setText(passed ? records::words::kCredited : records::words::kFailed);
    StudRec.Score.setText(toolkit::IntToStr(RightCount).toStdString());
    pendingFields_ |= records::field::kScore | records::field::kResult;
    WriteStudentBack();

    const QString told = QStringLiteral("Правильных ответов - ") + toolkit::IntToStr(RightCount);
    if (!passed) {
        toolkit::showMessage(told + QStringLiteral("- Уровень Ваших знаний очень низок"));
        closeByProgram();
        QCoreApplication::exit(0);
        return;
    }

    toolkit::showMessage(told);
    // The bench opens also when the instructions cannot be loaded again: the
    // error box tells why, and the box keeps the text loaded at the start.
    toolkit::guarded([this] {
        ui_->RichEdit1->loadFromFile(QFile::decodeName(records::dataPath(records::kInstructionsFile).c_str()));
    });
    ui_->Nb1->setActivePage(QStringLiteral("3"));
}

void TForm1::BitBtn6Click()
{
    NextQuestion();
}

void TForm1::dxfTimer1EndOfTime()
{
    toolkit::showMessage(QStringLiteral("End of Time"));
    NextQuestion();
}

} // namespace zentrav
