#include "trackbar.h"

#include "guarded.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace toolkit {
namespace {

constexpr int kThumbWidth = 11;
constexpr int kMargin = 8; // between the widget's side and the thumb's centre at an end

} // namespace

TTrackBar::TTrackBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

int TTrackBar::clamp(int value) const
{
    return std::clamp(value, min_, std::max(min_, max_));
}

void TTrackBar::setMin(int value)
{
    min_ = value;
    if (max_ < min_)
        max_ = min_;
    position_ = clamp(position_);
    update();
}

void TTrackBar::setMax(int value)
{
    max_ = value;
    if (min_ > max_)
        min_ = max_;
    position_ = clamp(position_);
    update();
}

void TTrackBar::setPosition(int value)
{
    value = clamp(value);
    if (value == position_)
        return;
    position_ = value;
    update();
    // The handler reads the new position: it runs after the move, inside this call.
    if (OnChange)
        OnChange();
}

void TTrackBar::moveByUser(int value)
{
    if (!isEnabled() || clamp(value) == position_)
        return;
    guarded([this, value] { setPosition(value); });
}

QSize TTrackBar::sizeHint() const
{
    return QSize(150, 29);
}

QRect TTrackBar::channelRect() const
{
    // A thin sunken groove through the thumb's middle, as wide as the thumb travels and a little more.
    const int thumbTop = 4;
    const int thumbHeight = std::max(8, height() - 10);
    const int mid = thumbTop + thumbHeight / 2;
    return QRect(kMargin - 3, mid - 2, std::max(0, width() - 2 * (kMargin - 3)), 4);
}

QRect TTrackBar::thumbRect() const
{
    const int travel = std::max(1, width() - 2 * kMargin - 1);
    const int span = std::max(1, max_ - min_);
    const int centre = kMargin + static_cast<int>((static_cast<long long>(position_ - min_) * travel + span / 2) / span);
    const int thumbHeight = std::max(8, height() - 10);
    return QRect(centre - kThumbWidth / 2, 4, kThumbWidth, thumbHeight);
}

int TTrackBar::valueAt(int x) const
{
    const int travel = std::max(1, width() - 2 * kMargin - 1);
    const int span = max_ - min_;
    const long long offset = std::clamp(x - kMargin, 0, travel);
    return min_ + static_cast<int>((offset * span + travel / 2) / travel);
}

void TTrackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor dark = pal.color(QPalette::Shadow);
    const QColor face = pal.color(QPalette::Button);

    const QRect ch = channelRect();
    p.fillRect(ch, pal.color(QPalette::Base));
    p.setPen(shadow);
    p.drawLine(ch.topLeft(), ch.topRight());
    p.drawLine(ch.topLeft(), ch.bottomLeft());
    p.setPen(dark);
    p.drawLine(ch.left() + 1, ch.top() + 1, ch.right() - 1, ch.top() + 1);
    p.setPen(light);
    p.drawLine(ch.bottomLeft(), ch.bottomRight());
    p.drawLine(ch.topRight(), ch.bottomRight());

    const QRect th = thumbRect();
    p.fillRect(th, face);
    p.setPen(light);
    p.drawLine(th.topLeft(), th.topRight());
    p.drawLine(th.topLeft(), th.bottomLeft());
    p.setPen(dark);
    p.drawLine(th.bottomLeft(), th.bottomRight());
    p.drawLine(th.topRight(), th.bottomRight());
    p.setPen(shadow);
    p.drawLine(th.left() + 1, th.bottom() - 1, th.right() - 1, th.bottom() - 1);
    p.drawLine(th.right() - 1, th.top() + 1, th.right() - 1, th.bottom() - 1);

    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TTrackBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const QRect th = thumbRect();
    if (th.contains(at)) {
        dragging_ = true;
        dragOffset_ = at.x() - th.center().x();
    } else {
        // A click on the channel pages toward it.
        moveByUser(position_ + (at.x() < th.center().x() ? -pageSize_ : pageSize_));
    }
    event->accept();
}

void TTrackBar::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_)
        moveByUser(valueAt(event->position().toPoint().x() - dragOffset_));
    event->accept();
}

void TTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        moveByUser(valueAt(event->position().toPoint().x() - dragOffset_));
        dragging_ = false;
    }
    event->accept();
}

void TTrackBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveByUser(position_ - lineSize_);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveByUser(position_ + lineSize_);
        break;
    case Qt::Key_PageUp:
        moveByUser(position_ - pageSize_);
        break;
    case Qt::Key_PageDown:
        moveByUser(position_ + pageSize_);
        break;
    case Qt::Key_Home:
        moveByUser(min_);
        break;
    case Qt::Key_End:
        moveByUser(max_);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TTrackBar::wheelEvent(QWheelEvent *event)
{
    // As the system's track bars do: a notch away from the user moves toward Min.
    wheelRest_ += event->angleDelta().y();
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        moveByUser(position_ - lineSize_);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        moveByUser(position_ + lineSize_);
    }
    event->accept();
}

} // namespace toolkit
