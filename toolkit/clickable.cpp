#include "clickable.h"

#include "guarded.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace toolkit {

TClickable::TClickable(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TClickable::click()
{
    if (!isEnabled())
        return;
    guarded([this] { clicked(); });
}

void TClickable::clicked()
{
    if (OnClick)
        OnClick();
}

void TClickable::setDown(bool down)
{
    if (down_ != down) {
        down_ = down;
        update();
    }
}

void TClickable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setDown(true);
    event->accept();
}

void TClickable::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setDown(rect().contains(event->position().toPoint()));
    event->accept();
}

void TClickable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool armed = down_ && rect().contains(event->position().toPoint());
    setDown(false);
    event->accept();
    // The click comes last: its handler may close or delete the window.
    if (armed)
        click();
}

void TClickable::keyPressEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        spaceDown_ = true;
        setDown(true);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TClickable::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && spaceDown_) {
        spaceDown_ = false;
        setDown(false);
        event->accept();
        click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TClickable::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void TClickable::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void TClickable::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        spaceDown_ = false;
        setDown(false);
    }
    QWidget::changeEvent(event);
}

void TClickable::focusOutEvent(QFocusEvent *event)
{
    if (spaceDown_) {
        spaceDown_ = false;
        setDown(false);
    }
    QWidget::focusOutEvent(event);
}

} // namespace toolkit
