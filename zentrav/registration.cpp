// Registration against the journal (BitBtn4Click) and the write-back of the
// student's record that the test and the bench share (WriteStudentBack).
//
// The student is found in "Students.DAT" by the value of the code, or appended
// as a new record; the journal then stays open with its position on that
// record to the end of the program. Then "Qest.txt" is opened, question 1 drawn
// and shown, the theory page started, and the theory page "1_2" shown. A
// failure stops the registration at its step with the page "1" still shown;
// a new press runs the whole registration again.
#include "form1.h"

#include "ui_form1.h"

#include "records/datafiles.h"
#include "records/questionreader.h"
#include "records/studentjournal.h"
#include "toolkit/convert.h"
#include "toolkit/errors.h"
#include "toolkit/random.h"
#include "toolkit/webbrowser.h"

#include <QFile>

#include <limits>

namespace zentrav {
namespace {

QString localPath(const char *name)
{
    return QFile::decodeName(records::dataPath(name).c_str());
}

// A code longer than the field would be stored cut and never be found again,
// so that every visit would append another record: such a code may find a
// stored student by its value ("0000123" finds "123"), but it is never stored.
[[noreturn]] void refuseLongCode()
{
    throw toolkit::EConvertError(QStringLiteral("Шифр не может быть длиннее 6 символов"));
}

} // namespace

void TForm1::BitBtn4Click()
{
    // The theory page needs the browser module: without it the registration
    // stops here, before the journal is touched, with the module's name.
    toolkit::findBrowserEngineModule();

    const QString typedCode = ui_->EShifr->text();
    const QString typedName = ui_->EFIO->text();

    StudFile.bind(records::kStudentsFile);
    const bool tooLong = typedCode.size() > int(records::TStudentRec{}.Shifr.kCapacity);
    // An existing journal is opened before the code is read; a missing one is
    // created only for a code that can be stored.
    const bool exists = records::fileExists(records::kStudentsFile);
    if (exists)
        records::openJournal(StudFile);
    const int code = toolkit::StrToInt(typedCode);
    if (!exists) {
        if (tooLong)
            refuseLongCode();
        records::openJournal(StudFile);
    }

    records::registerStudent(StudFile, code, StudRec, [&](records::TStudentRec &rec) {
        if (tooLong)
            refuseLongCode(); // before anything is written
        rec.Shifr.setText(typedCode.toStdString());
        rec.FIO.setText(typedName.toStdString());
        records::setNewStudentValues(rec);
    });
    pendingFields_ = 0; // StudRec is the journal's record now

    QuestFile.bind(records::dataPath(records::kQuestFile1));
    QuestFile.openExisting(records::kQuestionRecSize);
    toolkit::Randomize();
    DrawQuestion();

    QuestNo = 1;
    RightCount = 0;
    countedQuestNo_ = 0;
    ui_->ST1->setCaption(QStringLiteral("Вопрос № ") + toolkit::IntToStr(QuestNo));

    ui_->WebBrowser1->navigate(localPath(records::kTheoryFile));
    ui_->Nb1->setActivePage(QStringLiteral("1_2"));
}

void TForm1::DrawQuestion()
{
    QuestIndex = static_cast<int>(records::drawQuestion(
        QuestFile,
        [](std::int64_t count) {
            return std::int64_t(toolkit::Random(int(std::min<std::int64_t>(count, std::numeric_limits<int>::max()))));
        },
        QuestRec));
    ui_->ST2->setCaption(QString::fromStdString(QuestRec.Question.text()));
    ui_->glStaticText1->setCaption(QString::fromStdString(QuestRec.Answer1.text()));
    ui_->glStaticText2->setCaption(QString::fromStdString(QuestRec.Answer2.text()));
    ui_->glStaticText3->setCaption(QString::fromStdString(QuestRec.Answer3.text()));
    ui_->glStaticText4->setCaption(QString::fromStdString(QuestRec.Answer4.text()));
}

void TForm1::WriteStudentBack()
{
    records::writeStudentBack(StudFile, StudRec, pendingFields_);
    pendingFields_ = 0;
}

} // namespace zentrav
