#include "trackbar.h"

#include "guarded.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include <algorithm>

namespace toolkit {
namespace {

constexpr int kThumbWidth = 11;
constexpr int kMargin = 8; // between the widget's side and the thumb's centre at an end
constexpr int kThumbTop = 4;

// Gives Qt's slider the thumb and the travel band that the track bar draws, so
// that a press, a drag and a page step fall where the user sees the thumb; a
// press anywhere beside the thumb pages toward it, and no button sets the
// position at once.
class TrackBarStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *bar = qobject_cast<const TTrackBar *>(widget);
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control == CC_Slider && bar && slider) {
            if (sub == SC_SliderHandle)
                return bar->thumbRect(slider->sliderPosition);
            if (sub == SC_SliderGroove)
                return bar->travelRect();
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &at,
                                     const QWidget *widget) const override
    {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control == CC_Slider && slider && qobject_cast<const TTrackBar *>(widget)) {
            if (subControlRect(control, option, SC_SliderHandle, widget).contains(at))
                return SC_SliderHandle;
            return widget->rect().contains(at) ? SC_SliderGroove : SC_None;
        }
        return QProxyStyle::hitTestComplexControl(control, option, at, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (qobject_cast<const TTrackBar *>(widget)) {
            if (hint == SH_Slider_AbsoluteSetButtons)
                return Qt::NoButton;
            if (hint == SH_Slider_PageSetButtons)
                return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *trackBarStyle()
{
    // One for all track bars; the application owns it, so it outlives every widget.
    static QPointer<TrackBarStyle> style;
    if (!style) {
        style = new TrackBarStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

TTrackBar::TTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setStyle(trackBarStyle());
    setFocusPolicy(Qt::StrongFocus);
    setRange(0, 10);
    setSingleStep(1);
    setPageStep(2);
    // Toward Min for a wheel notch away from the user, Up and Page Up, as the
    // system's track bars go; Left and Right are put back in keyPressEvent.
    setInvertedControls(true);
    connect(this, &QAbstractSlider::valueChanged, this, [this] { guarded(OnChange); });
}

void TTrackBar::setMin(int value)
{
    const QSignalBlocker quiet(this);
    setMinimum(value);
    update();
}

void TTrackBar::setMax(int value)
{
    const QSignalBlocker quiet(this);
    setMaximum(value);
    update();
}

void TTrackBar::setPosition(int value)
{
    setValue(value);
    raiseNestedFailure();
}

void TTrackBar::moveByUser(int value)
{
    if (!isEnabled() || std::clamp(value, minimum(), maximum()) == this->value())
        return;
    guarded([this, value] { setPosition(value); });
}

QSize TTrackBar::sizeHint() const
{
    return QSize(150, 29);
}

QRect TTrackBar::travelRect() const
{
    const int travel = std::max(1, width() - 2 * kMargin - 1);
    return QRect(kMargin - kThumbWidth / 2, kThumbTop, travel + kThumbWidth, std::max(8, height() - 10));
}

QRect TTrackBar::channelRect() const
{
    // A thin sunken groove through the thumb's middle, as wide as the thumb travels and a little more.
    const int thumbHeight = std::max(8, height() - 10);
    const int mid = kThumbTop + thumbHeight / 2;
    return QRect(kMargin - 3, mid - 2, std::max(0, width() - 2 * (kMargin - 3)), 4);
}

QRect TTrackBar::thumbRect(int position) const
{
    const int travel = std::max(1, width() - 2 * kMargin - 1);
    const int centre = kMargin + QStyle::sliderPositionFromValue(minimum(), maximum(), position, travel);
    return QRect(centre - kThumbWidth / 2, kThumbTop, kThumbWidth, std::max(8, height() - 10));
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

    const QRect th = thumbRect(sliderPosition());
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

void TTrackBar::keyPressEvent(QKeyEvent *event)
{
    // The inverted controls turn Left and Right as well: put them back.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const bool towardMin = (event->key() == Qt::Key_Left) != isRightToLeft();
        triggerAction(towardMin ? SliderSingleStepSub : SliderSingleStepAdd);
        event->accept();
        return;
    }
    QSlider::keyPressEvent(event);
}

} // namespace toolkit
