// Zentrav's window, set-up and page flow (placeholder until the window lands).
#include "form1.h"

#include "ui_form1.h"

#include <QCloseEvent>

namespace zentrav {

TForm1::TForm1(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {}
void TForm1::dxfColorButton2Click() {}
void TForm1::dxfColorButton3Click() {}
void TForm1::dxfColorButton1Click() {}
void TForm1::BitBtn1Click() {}
void TForm1::BitBtn2Click() {}
void TForm1::closeByProgram() {}
void TForm1::closeEvent(QCloseEvent *event) { event->accept(); }
void TForm1::connectEvents() {}

} // namespace zentrav
