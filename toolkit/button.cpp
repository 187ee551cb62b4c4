/*
 * Runs OnClick through guarded on Qt's clicked signal; clicks from code then call
 * raiseNestedFailure.
 */
#include "button.h"

#include "guarded.h"

namespace toolkit {

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { guarded(OnClick); });
}

void TButton::click()
{
    QPushButton::click();
    raiseNestedFailure();
}

} // namespace toolkit
