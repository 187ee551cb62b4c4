/*
 * Makes a checkable button whose switch to checked unchecks matching siblings with their signals
 * blocked. click() also raises a failure of a handler nested in the current guarded run.
 */
#include "groupbutton.h"

#include "guarded.h"

#include <QSignalBlocker>

namespace toolkit {

TGroupButton::TGroupButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Connected first: the group is settled before a control's own handler of
    // the same signal reads it.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            uncheckGroup();
    });
}

void TGroupButton::click()
{
    QAbstractButton::click();
    // Runs after Qt's click returns, so the outer run stops at this click.
    raiseNestedFailure();
}

void TGroupButton::setCheckedQuietly(bool checked)
{
    const QSignalBlocker quiet(this);
    QAbstractButton::setChecked(checked);
}

void TGroupButton::uncheckGroup()
{
    // Group index 0 or no parent means the button belongs to no group.
    if (groupIndex_ == 0 || !parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<TGroupButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (TGroupButton *other : siblings) {
        // Only direct siblings of exactly this class with the same index count as the group.
        if (other != this && other->metaObject() == metaObject() && other->groupIndex_ == groupIndex_)
            other->setCheckedQuietly(false);
    }
}

} // namespace toolkit
