// The bench switches S1 to S9. Every handler first shows the switch's new
// position (caption and overlay), then compares the whole bench with the fixed
// set-ups that concern it; on a match it writes fixed readings and, for a
// measurement, the mark, the message and the journal write.
//
// S6 and S7 push themselves back off when the power is on and their set-up is
// not recognised; the assignment runs the handler once more, nested, with the
// switch off, and that run finds nothing further to push back.
#include "form1.h"

#include "benchlook.h"

#include "toolkit/convert.h"
#include "toolkit/random.h"
#include "ui_benchcolumn.h"
#include "ui_benchgroup.h"

#include <QLabel>

namespace zentrav {
namespace {

const QString kVolts = QStringLiteral(" B"); // a blank and a Latin B

} // namespace

void TForm1::ShowSwitchPosition(int n)
{
    Ui::BenchGroup *b = bench_;
    toolkit::TdxfCheckBox *const switches[9] = {b->ChS1, b->ChS2, b->ChS3, b->ChS4, b->ChS5,
                                                b->ChS6, b->ChS7, b->ChS8, b->ChS9};
    toolkit::TImage *const overlays[9] = {b->IS1, b->IS2, b->IS3, b->IS4, b->IS5, b->IS6, b->IS7, b->IS8, b->IS9};
    toolkit::TdxfCheckBox *sw = switches[n - 1];
    const bool on = sw->checked();
    const QString name = QStringLiteral("S%1 ").arg(n);
    if (n == 6 || n == 7)
        sw->setCaption(name + (on ? text("Uвых") : text("Uвх")));
    else
        sw->setCaption(name + (on ? text("вкл.") : text("выкл.")));
    overlays[n - 1]->setVisible(on);
}

void TForm1::RandomInput(QLabel *Label, const QString &Prefix)
{
    Ui::BenchGroup *b = bench_;
    b->ChS1->setCaption(text("S1 вкл."));
    b->IS1->setVisible(true);
    b->STP2->setColor(kLime);
    b->STP2->setCaption(QStringLiteral("0,0"));
    toolkit::Randomize();
    b->TB2->setPosition(toolkit::Random(100)); // runs TB2Change when the position changes
    b->STP2->setCaption(TenthsText(b->TB2->position()));
    Label->setText(Prefix + b->STP2->caption() + kVolts);
}

void TForm1::ChS1Click()
{
    Ui::BenchGroup *b = bench_;
    Ui::BenchColumn *c = column_;
    ShowSwitchPosition(1);
    // Each test reads the bench as the earlier steps of this click left it.
    if (c->CB1->checked() && PowerOn() && Balanced() && SwitchesMatch("111111100")) {
        RandomInput(c->Label2, text("U вых = "));
    } else if (PowerOn()) {
        b->ChS1->setCaption(text("S1 выкл."));
        b->IS1->setVisible(false);
        b->STP2->setColor(kGrey);
        b->STP2->setCaption(QStringLiteral("0,0"));
    }
    // Power and balance are not tested for this set-up.
    if (c->CB4->checked() && SwitchesMatch("111111100"))
        RandomInput(c->Label12, text("U`вых = "));
    if (c->CB4->checked() && PowerOn() && Balanced() && SwitchesMatch("110011100")) {
        b->STP2->setCaption(toolkit::FormatFloat(QStringLiteral("#.##"), b->TB2->position() * 0.09L));
        c->Label13->setText(text("U``вых = ") + b->STP2->caption() + kVolts);
        c->Label14->setText(text("Rвх= 360 К"));
        MeasureParameter(4, text("Входное сопротивление измерено."));
    }
    if (c->CB5->checked() && PowerOn() && Balanced() && SwitchesMatch("111111100"))
        RandomInput(c->Label12, text("U`вых = "));
    if (c->CB6->checked() && PowerOn() && Balanced() && SwitchesMatch("111111100"))
        RandomInput(c->Label4, text("U вых.г. = "));
}

void TForm1::ChS2Click()
{
    ShowSwitchPosition(2);
    if (bench_->ChS2->checked() && PowerOn() && SwitchesMatch("1100110xx")) {
        // Only whether V2 reads as a number matters: a text that does not fails here.
        toolkit::StrToFloat(bench_->STP2->caption());
    }
}

void TForm1::ChS3Click()
{
    ShowSwitchPosition(3);
    if (column_->CB3->checked() && PowerOn() && Balanced() && SwitchesMatch("01x111000"))
        RandomBalance();
}

void TForm1::ChS4Click()
{
    ShowSwitchPosition(4);
    // Neither the boxes nor the power count for the first test.
    if (Balanced() && SwitchesMatch("x0x11xxxx"))
        RandomBalance();
    if (column_->CB4->checked() && PowerOn() && Balanced() && SwitchesMatch("010011100"))
        RandomBalance();
}

void TForm1::ChS5Click()
{
    Ui::BenchGroup *b = bench_;
    Ui::BenchColumn *c = column_;
    ShowSwitchPosition(5);
    if (!b->ChS5->checked() && PowerOn() && SwitchesMatch("1000011xx")) {
        const long double v = toolkit::StrToFloat(b->STP2->caption());
        b->STP2->setCaption(toolkit::FloatToStrFixed(v * 2 / 3));
    }
    if (c->CB5->checked() && PowerOn() && Balanced() && SwitchesMatch("111101100")) {
        b->STP2->setCaption(toolkit::FormatFloat(QStringLiteral("#.##"), b->TB2->position() * 0.11L));
        c->Label13->setText(text("U``вых = ") + b->STP2->caption() + kVolts);
        c->Label15->setText(text("Rвых= 0,2 К"));
        MeasureParameter(5, text("Выходное сопротивление измерено."));
    }
}

void TForm1::ChS6Click()
{
    Ui::BenchGroup *b = bench_;
    Ui::BenchColumn *c = column_;
    ShowSwitchPosition(6);
    const bool cb3 = c->CB3->checked();
    if (cb3 && PowerOn() && Balanced() && SwitchesMatch("010110000")) {
        b->STP1->setCaption(QStringLiteral("4"));
        c->Label7->setText(text("U`1 = 4 B"));
    }
    if (cb3 && PowerOn() && SwitchesMatch("011011000")) {
        RandomBalance();
        return;
    }
    if (cb3 && PowerOn() && SwitchesMatch("011010000")) {
        b->STP1->setCaption(QStringLiteral("5"));
        c->Label9->setText(text("U``1 = 5 B"));
        c->Label10->setText(text("Iвх1 = 50 nA"));
        c->Label11->setText(text("Iвх2 = 100 nA"));
        MeasureParameter(3, text("Измерение входных токов закончено."));
    }
    // After the input currents the power is off, so this test fails in the same run.
    if (c->CB2->checked() && PowerOn() && Balanced() && SwitchesMatch("011110000")) {
        b->STP1->setCaption(QStringLiteral("3"));
        c->Label8->setText(text("U1 = 3 B"));
        c->Label1->setText(text("Uсм = 0,003 В  ")); // Cyrillic В and two trailing blanks
        MeasureParameter(2, text("Напряжение смещения определено."));
        return;
    }
    if (PowerOn()) {
        b->ChS6->setCaption(text("S6 Uвх"));
        b->IS6->setVisible(false);
        b->ChS6->setChecked(false); // runs this handler once more when S6 was on
    }
}

void TForm1::ChS7Click()
{
    Ui::BenchGroup *b = bench_;
    Ui::BenchColumn *c = column_;
    ShowSwitchPosition(7);
    const int input = b->TB2->position();
    if (c->CB1->checked() && PowerOn() && Balanced() && input > 70 && input < 80 && SwitchesMatch("111111000")) {
        // The caption names the output although S7 stays off.
        b->ChS7->setCaption(text("S7 Uвых"));
        b->IS7->setVisible(false);
        b->STP2->setCaption(toolkit::IntToStr(input / 100) + QLatin1Char(',') + toolkit::IntToStr(input % 100));
        c->Label4->setText(text("Uвых.г = ") + b->STP2->caption() + kVolts);
        c->Label20->setVisible(true);
        c->Label21->setVisible(true);
        MeasureParameter(1, text("Коэффициент усиления определен."));
    } else if (PowerOn()) {
        b->ChS7->setCaption(text("S7 Uвх"));
        b->IS7->setVisible(false);
        b->ChS7->setChecked(false); // runs this handler once more when S7 was on
    }
    // Reached after a measurement too: the power is off by then, so nothing is measured twice.
    if (c->CB6->checked() && PowerOn() && Balanced() && SwitchesMatch("111111011")) {
        c->Label2->setText(text("U вых = ") + toolkit::FormatFloat(QStringLiteral("#.###"), b->TB2->position() * 0.001L)
                           + kVolts);
        c->Label22->setVisible(true);
        c->Label17->setText(text("Кос.сф = 60 Дб"));
        MeasureParameter(6, text("Коэффициент ослабления синфазного сигнала измерен."));
    }
}

void TForm1::ChS8Click()
{
    ShowSwitchPosition(8);
}

void TForm1::ChS9Click()
{
    ShowSwitchPosition(9);
}

} // namespace zentrav
