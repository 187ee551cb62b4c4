// TTrackBar: the horizontal track bar of the bench (balance and input level).
//
// Event model: code that sets Position clamps the value into Min..Max and, when
// the clamped value differs from the current one, moves the thumb and runs
// OnChange at once, nested inside the assignment; the same value runs nothing.
// The user moves the thumb with the mouse (drag, or a click on the channel for a
// page step) and with the keys (arrows a line, Page Up/Down a page, Home/End);
// every change of position runs OnChange through the user-event boundary.
// No tick marks are drawn.
#pragma once

#include <QWidget>

#include <functional>

namespace toolkit {

class TTrackBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int min READ min WRITE setMin)
    Q_PROPERTY(int max READ max WRITE setMax)
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(int lineSize READ lineSize WRITE setLineSize)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize)

public:
    explicit TTrackBar(QWidget *parent = nullptr);

    std::function<void()> OnChange;

    int min() const { return min_; }
    int max() const { return max_; }
    // Moving a bound brings the position into the range quietly (no OnChange).
    void setMin(int value);
    void setMax(int value);

    int position() const { return position_; }
    // Clamps; runs OnChange nested inside the call when the position changes.
    void setPosition(int value);

    int lineSize() const { return lineSize_; }
    void setLineSize(int value) { lineSize_ = value; }
    int pageSize() const { return pageSize_; }
    void setPageSize(int value) { pageSize_ = value; }

    // What a user's move to `value` does: clamp, move, and run OnChange through
    // the user-event boundary when the position changed.
    void moveByUser(int value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int clamp(int value) const;
    QRect channelRect() const;
    QRect thumbRect() const;
    int valueAt(int x) const;

    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int lineSize_ = 1;
    int pageSize_ = 2;
    bool dragging_ = false;
    int dragOffset_ = 0;
    int wheelRest_ = 0;
};

} // namespace toolkit
