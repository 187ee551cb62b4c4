// TTrackBar: the horizontal track bar of the bench (balance and input level), a
// QSlider: drag, a click on the channel for a page step, the keys and the wheel
// are Qt's.
//
// Event model: code that sets Position clamps the value into Min..Max and, when
// the clamped value differs from the current one, moves the thumb and runs
// OnChange at once, nested inside the assignment; the same value runs nothing.
// Every change of position that the user makes runs OnChange through the
// user-event boundary. OnChange is driven by Qt's valueChanged(). The keys go
// as on the system's track bars: Left and Up toward Min, Right and Down toward
// Max, Page Up a page toward Min, Page Down toward Max, Home and End; a wheel
// notch away from the user moves toward Min. The thumb and its channel are
// drawn flat, without tick marks.
#pragma once

#include <QSlider>

#include <functional>

namespace toolkit {

class TTrackBar : public QSlider {
    Q_OBJECT
    Q_PROPERTY(int min READ min WRITE setMin)
    Q_PROPERTY(int max READ max WRITE setMax)
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(int lineSize READ lineSize WRITE setLineSize)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize)

public:
    explicit TTrackBar(QWidget *parent = nullptr);

    std::function<void()> OnChange;

    int min() const { return minimum(); }
    int max() const { return maximum(); }
    // Moving a bound brings the position into the range quietly (no OnChange).
    void setMin(int value);
    void setMax(int value);

    int position() const { return value(); }
    // Clamps; runs OnChange nested inside the call when the position changes.
    void setPosition(int value);

    int lineSize() const { return singleStep(); }
    void setLineSize(int value) { setSingleStep(value); }
    int pageSize() const { return pageStep(); }
    void setPageSize(int value) { setPageStep(value); }

    // What a user's move to `value` does: clamp, move, and run OnChange through
    // the user-event boundary when the position changed.
    void moveByUser(int value);

    QSize sizeHint() const override;

    // The places that the painting and Qt's mouse handling share: the thumb at
    // a position, and the band in which it travels.
    QRect thumbRect(int position) const;
    QRect travelRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect channelRect() const;
};

} // namespace toolkit
