#include "splashform.h"

#include "ui_splashform.h"

#include "toolkit/formfonts.h"

#include <QFocusEvent>

namespace korvel {

TSplashForm::TSplashForm(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TSplashForm>())
{
    ui_->setupUi(this);
    toolkit::applyFontPixelSizes(this);
    move(192, 107);
    ui_->Edit1->installEventFilter(this);
}

TSplashForm::~TSplashForm() = default;

QLineEdit *TSplashForm::edit() const
{
    return ui_->Edit1;
}

bool TSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui_->Edit1 && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
        ui_->Edit1->selectAll();
    return QWidget::eventFilter(watched, event);
}

} // namespace korvel
