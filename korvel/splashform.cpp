/*
 * Builds the password window and gives it two behaviours: a damage text laid out below the
 * password box that grows the window, and selection of the whole text when the box takes the focus
 * by any means but a click.
 */
#include "splashform.h"

#include "ui_splashform.h"

#include "toolkit/formfonts.h"

#include <QFocusEvent>
#include <QLabel>

namespace korvel {

TSplashForm::TSplashForm(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TSplashForm>())
{
    ui_->setupUi(this);
    toolkit::applyFontPixelSizes(this);
    move(192, 107);
    ui_->Label2->hide();
    ui_->Edit1->installEventFilter(this);
}

TSplashForm::~TSplashForm() = default;

QLineEdit *TSplashForm::edit() const
{
    return ui_->Edit1;
}

QLabel *TSplashForm::damageLabel() const
{
    return ui_->Label2;
}

void TSplashForm::showDamage(const QString &text)
{
    QLabel *label = ui_->Label2;
    label->setText(text);
    // The label sits 10 pixels below the box and is as wide as the window less its left margin
    // twice, so it is as tall as its wrapped text needs at that width.
    const int top = ui_->Edit1->geometry().bottom() + 10;
    const int width = this->width() - 2 * label->x();
    label->setGeometry(label->x(), top, width, label->heightForWidth(width));
    label->show();
    resize(this->width(), label->geometry().bottom() + 10);
}

bool TSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    // Focus from a click gets no selection, so the click can place the cursor itself.
    if (watched == ui_->Edit1 && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
        ui_->Edit1->selectAll();
    return QWidget::eventFilter(watched, event);
}

} // namespace korvel
