// The bench: the power button, the two track bars and the steps that the switch
// handlers share (random unbalance, tenths readings, the completion check and
// the journal write that ends every measurement).
//
// There is no circuit model: every reading is a fixed text or a formula of a
// control's position, and the bench's whole state lives in its controls.
#include "form1.h"

#include "benchlook.h"

#include "records/records.h"
#include "toolkit/convert.h"
#include "toolkit/dialogs.h"
#include "toolkit/random.h"
#include "ui_benchcolumn.h"
#include "ui_benchgroup.h"

namespace zentrav {

void TForm1::connectBenchEvents()
{
    if (!bench_ || !column_)
        return;
    Ui::BenchGroup *b = bench_;
    b->SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    b->TB1->OnChange = [this] { TB1Change(); };
    b->TB2->OnChange = [this] { TB2Change(); };
    b->ChS1->OnClick = [this] { ChS1Click(); };
    b->ChS2->OnClick = [this] { ChS2Click(); };
    b->ChS3->OnClick = [this] { ChS3Click(); };
    b->ChS4->OnClick = [this] { ChS4Click(); };
    b->ChS5->OnClick = [this] { ChS5Click(); };
    b->ChS6->OnClick = [this] { ChS6Click(); };
    b->ChS7->OnClick = [this] { ChS7Click(); };
    b->ChS8->OnClick = [this] { ChS8Click(); };
    b->ChS9->OnClick = [this] { ChS9Click(); };
    // The parameter boxes have no handler and exclude nothing (group 0).
}

bool TForm1::PowerOn() const
{
    return bench_->SpeedButton1->down();
}

bool TForm1::Balanced() const
{
    return bench_->TB1->position() == 0;
}

// A pattern names S1 to S9 in order: '1' on, '0' off, 'x' not tested.
bool TForm1::SwitchesMatch(const char *pattern) const
{
    const toolkit::TdxfCheckBox *switches[9] = {bench_->ChS1, bench_->ChS2, bench_->ChS3, bench_->ChS4, bench_->ChS5,
                                                bench_->ChS6, bench_->ChS7, bench_->ChS8, bench_->ChS9};
    for (int i = 0; i < 9; ++i) {
        if (pattern[i] == 'x')
            continue;
        if (switches[i]->checked() != (pattern[i] == '1'))
            return false;
    }
    return true;
}

void TForm1::SpeedButton1Click()
{
    Ui::BenchGroup *b = bench_;
    Ui::BenchColumn *c = column_;
    if (!b->SpeedButton1->down()) {
        b->STP1->setColor(kGrey);
        b->STP2->setColor(kGrey);
        return;
    }
    const toolkit::TdxfCheckBox *boxes[6] = {c->CB1, c->CB2, c->CB3, c->CB4, c->CB5, c->CB6};
    // The power-on set-up of each parameter, in the order of the boxes.
    static const char *const powerOnPatterns[6] = {"011111100", "011111000", "011111000",
                                                   "011111100", "011111100", "011111100"};
    int ticked = 0;
    int chosen = -1;
    for (int i = 0; i < 6; ++i) {
        if (boxes[i]->checked()) {
            ++ticked;
            chosen = i;
        }
    }
    const QString refusal = text("Неправильно установлены тумблеры.");
    if (ticked != 1) {
        // The button stays down while the box is open; the meters keep their colours.
        toolkit::showErrorBox(refusal);
        b->SpeedButton1->setDown(false);
        return;
    }
    if (!SwitchesMatch(powerOnPatterns[chosen])) {
        toolkit::showErrorBox(refusal);
        b->SpeedButton1->setDown(false);
        b->STP1->setColor(kGrey);
        b->STP2->setColor(kGrey);
        return;
    }
    b->STP1->setColor(kLime);
    RandomBalance();
}

void TForm1::TB1Change()
{
    const int p = bench_->TB1->position();
    if (p < 0)
        bench_->STP1->setCaption(QStringLiteral("- ") + TenthsText(-p));
    else
        bench_->STP1->setCaption(TenthsText(p));
}

void TForm1::TB2Change()
{
    Ui::BenchGroup *b = bench_;
    Ui::BenchColumn *c = column_;
    const QString t = TenthsText(b->TB2->position());
    const bool s1 = b->ChS1->checked();
    const bool p = PowerOn();
    // Three independent tests: more than one may write V2 in one run.
    if (!c->CB4->checked() && !c->CB5->checked() && !c->CB6->checked() && s1 && p) {
        b->STP2->setCaption(t);
        c->Label2->setText(text("U вых = ") + t + QStringLiteral(" B"));
    }
    if (s1 && (c->CB4->checked() || c->CB5->checked()) && p) {
        b->STP2->setCaption(t);
        c->Label12->setText(text("U`вых = ") + t + QStringLiteral(" B"));
    }
    if (s1 && c->CB6->checked() && p) {
        b->STP2->setCaption(t);
        c->Label4->setText(text("Uвых.г. = ") + t + QStringLiteral(" B"));
    }
}

void TForm1::RandomBalance()
{
    toolkit::Randomize();
    const int r = toolkit::Random(50);
    bench_->TB1->setPosition(r); // runs TB1Change when the position changes
    // Also covers a draw equal to the old position, for which nothing ran.
    bench_->STP1->setCaption(TenthsText(bench_->TB1->position()));
}

QString TForm1::TenthsText(int p)
{
    // The comma is fixed here, whatever the regional settings say.
    return toolkit::IntToStr(p / 10) + QLatin1Char(',') + toolkit::IntToStr(p % 10);
}

void TForm1::CheckWorkDone()
{
    if (!records::allMarksMeasured(StudRec))
        return;
    StudRec.Done.setText(records::words::kWorkDone);
    pendingFields_ |= records::field::kDone;
    toolkit::showInformation(text("Лабораторная работа выполнена."));
}

void TForm1::SaveStudRec()
{
    // Writes at the student's record and leaves the journal's position on it.
    WriteStudentBack();
    bench_->SpeedButton1->setDown(false); // from code: no handler runs
    bench_->STP1->setColor(kGrey);
    bench_->STP2->setColor(kGrey);
}

// The common end of the six measurements, after their texts: the mark, the
// message, the completion check and the journal write.
void TForm1::MeasureParameter(int mark, const QString &message)
{
    StudRec.mark(mark).setText(records::words::kMarkMeasured);
    pendingFields_ |= records::field::mark(mark);
    toolkit::showInformation(message);
    CheckWorkDone();
    SaveStudRec();
}

} // namespace zentrav
