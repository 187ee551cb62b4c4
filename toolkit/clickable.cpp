/*
 * Qt's clicked() signal runs runClick inside guarded, and OnClick runs from there. Enter and
 * Return click a focused button once per press. A click from code then calls raiseNestedFailure
 * after the base click.
 */
#include "clickable.h"

#include "guarded.h"

#include <QKeyEvent>

namespace toolkit {

TClickable::TClickable(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { guarded([this] { runClick(); }); });
}

void TClickable::click()
{
    QAbstractButton::click();
    raiseNestedFailure();
}

void TClickable::runClick()
{
    if (OnClick)
        OnClick();
}

// Enter is accepted even when auto-repeat suppresses the click, so the base class never sees it.
void TClickable::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        if (!event->isAutoRepeat()) // a held key clicks once
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace toolkit
