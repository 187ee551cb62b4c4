// TdxfTimer: a countdown (or count-up) display of wall-clock seconds.
//
// It counts whole seconds of the time of day: every 250 ms while it runs it
// takes the time of day in whole seconds (the fraction dropped) and adds the
// difference to the value at its start, reset or last addition to its count,
// so the first second may come after less than a full second; a difference
// across midnight counts as the seconds passed. It shows the end minus the
// count (isBack) or the count itself, in its format. When the count reaches the
// end while it runs, it stops itself and then runs OnEndOfTime once, through the
// user-event boundary. Everything happens on the GUI thread.
//
//   stop()   stops counting; the count stays.
//   start()  counts on from the count, or from 0 when the count has reached the end.
//   reset()  makes the count 0; a running timer goes on counting from now.
//
// Drawn as a revolving drum (tsRevolvingDrum): each character sits on a drum
// of its own, and a digit that changes rolls to its next value. The defaults
// are a 45-second countdown shown as "ss", stopped, aqua with a grey border.
//
// The clock is injectable: setClock() replaces the time of day (seconds since
// midnight) for every timer; tests drive the ticks with tick().
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace toolkit {

class TdxfTimer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int endSec READ endSec WRITE setEndSec)
    Q_PROPERTY(int endMin READ endMin WRITE setEndMin)
    Q_PROPERTY(int endHour READ endHour WRITE setEndHour)
    Q_PROPERTY(bool isBack READ isBack WRITE setIsBack)
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(TimerStyle timerStyle READ timerStyle WRITE setTimerStyle)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)

public:
    enum TimerStyle { tsPlain, tsRevolvingDrum };
    Q_ENUM(TimerStyle)

    // The time of day in whole seconds, 0 to 86399.
    using Clock = std::function<int()>;
    static constexpr int kTickMs = 250;
    static constexpr int kSecondsPerDay = 86400;

    explicit TdxfTimer(QWidget *parent = nullptr);
    ~TdxfTimer() override;

    std::function<void()> OnEndOfTime;

    // Replaces the clock of every timer; an empty one restores the system's
    // time of day. Returns the old one.
    static Clock setClock(Clock clock);
    static int timeOfDay();

    void start();
    void stop();
    void reset();
    bool running() const { return running_; }
    // Seconds counted since the start or the last reset.
    int count() const { return count_; }
    int endSeconds() const { return endHour_ * 3600 + endMin_ * 60 + endSec_; }
    // What the display shows: the end minus the count (never below 0) with
    // isBack, the count without, in the format.
    QString text() const;
    // One clock check, as the 250 ms timer makes it (tests call it directly).
    void tick();

    int endSec() const { return endSec_; }
    void setEndSec(int s);
    int endMin() const { return endMin_; }
    void setEndMin(int m);
    int endHour() const { return endHour_; }
    void setEndHour(int h);
    bool isBack() const { return isBack_; }
    void setIsBack(bool back);
    // "hh", "nn" (or "mm") and "ss" stand for hours, minutes and seconds, two
    // digits each; the largest unit in the format also carries what lies above
    // it ("ss" alone shows 90 seconds as "90"). Other characters show as they are.
    QString format() const { return format_; }
    void setFormat(const QString &format);
    TimerStyle timerStyle() const { return style_; }
    void setTimerStyle(TimerStyle style);
    QColor color() const { return color_; }
    void setColor(const QColor &c);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor &c);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);

    // True while a digit is rolling to its new value.
    bool rolling() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showValue();
    static QString formatSeconds(const QString &format, int seconds);

    int endSec_ = 45;
    int endMin_ = 0;
    int endHour_ = 0;
    bool isBack_ = true;
    QString format_ = QStringLiteral("ss");
    TimerStyle style_ = tsRevolvingDrum;
    QColor color_ = QColor(0, 255, 255);
    QColor borderColor_ = QColor(128, 128, 128);
    QColor textColor_ = Qt::black;

    bool running_ = false;
    int count_ = 0;
    int mark_ = 0; // the time of day at the start, reset or last addition
    QTimer ticker_;

    // The drum: the text rolling away, the text shown, and how far the roll is.
    QString from_;
    QString shown_;
    qreal phase_ = 1.0;
    QVariantAnimation *roll_ = nullptr;
};

} // namespace toolkit
