/*
 * A stopwatch widget that counts up, or down towards an end time. A QTimer firing every kTickMs
 * calls tick. tick adds the whole seconds that passed on the time of day to count_, and once
 * count_ reaches endSeconds it stops and runs OnEndOfTime through guarded. Every change of count,
 * end, direction or format goes through showValue, which renders the value with formatSeconds into
 * shown_. In the drum style, showValue also starts a short animation whose phase_ slides each
 * changed character from from_ to shown_. paintEvent draws either plain text or one drum cell per
 * character.
 */
#include "dxftimer.h"

#include "guarded.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTime>
#include <QVariantAnimation>

#include <algorithm>

namespace toolkit {
namespace {

// One clock serves every timer in the program. An empty Clock means the real time of day.
TdxfTimer::Clock &clockSetting()
{
    static TdxfTimer::Clock clock;
    return clock;
}

// Short enough that a roll has ended before the next tick can bring the next digit.
constexpr int kRollMs = 180;

} // namespace

TdxfTimer::TdxfTimer(QWidget *parent) : QWidget(parent), roll_(new QVariantAnimation(this))
{
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &TdxfTimer::tick);
    roll_->setStartValue(0.0);
    roll_->setEndValue(1.0);
    roll_->setDuration(kRollMs);
    roll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(roll_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        phase_ = v.toReal();
        update();
    });
    // from_ catches up with shown_ so that later paints show no half-rolled digit.
    connect(roll_, &QVariantAnimation::finished, this, [this] {
        phase_ = 1.0;
        from_ = shown_;
        update();
    });
    // Both start equal, so the first paint shows the value without a roll.
    shown_ = from_ = text();
}

TdxfTimer::~TdxfTimer() = default;

TdxfTimer::Clock TdxfTimer::setClock(Clock clock)
{
    Clock old = std::move(clockSetting());
    clockSetting() = std::move(clock);
    return old;
}

int TdxfTimer::timeOfDay()
{
    if (clockSetting())
        return clockSetting()();
    // Whole seconds since midnight, so ticks within one second add nothing.
    return QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

void TdxfTimer::start()
{
    if (running_)
        return;
    // A timer already at its end starts again from zero rather than ending again at once.
    if (count_ >= endSeconds()) {
        count_ = 0;
        showValue();
    }
    // The mark is taken at start, so time spent stopped is never counted.
    mark_ = timeOfDay();
    running_ = true;
    ticker_.start();
}

void TdxfTimer::stop()
{
    running_ = false;
    ticker_.stop();
}

void TdxfTimer::reset()
{
    count_ = 0;
    mark_ = timeOfDay();
    showValue();
}

void TdxfTimer::tick()
{
    if (!running_)
        return;
    const int now = timeOfDay();
    int passed = now - mark_;
    if (passed < 0)
        passed += kSecondsPerDay; // across midnight
    // mark_ moves only when a whole second has passed, so several ticks within one second lose no
    // time.
    if (passed > 0) {
        count_ += passed;
        mark_ = now;
        showValue();
    }
    if (count_ >= endSeconds()) {
        // Stopped before the event: nothing ticks while its handler shows a box.
        stop();
        guarded(OnEndOfTime);
    }
}

QString TdxfTimer::formatSeconds(const QString &format, int seconds)
{
    const bool hasHours = format.contains(QLatin1String("hh"), Qt::CaseInsensitive);
    const bool hasMinutes = format.contains(QLatin1String("nn"), Qt::CaseInsensitive)
                         || format.contains(QLatin1String("mm"), Qt::CaseInsensitive);
    // A unit missing from the format carries into the next smaller one. For example, "nn:ss" with
    // 3725 seconds gives "62:05", since with no "hh" the minutes are 3725/60 = 62 and the rest is
    // 5.
    int rest = seconds;
    const int hours = hasHours ? rest / 3600 : 0;
    if (hasHours)
        rest %= 3600;
    const int minutes = hasMinutes ? rest / 60 : 0;
    if (hasMinutes)
        rest %= 60;
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };

    QString out;
    // The format is read two characters at a time, case-insensitively. Any character that does not
    // start a pair is copied as it stands.
    for (int i = 0; i < format.size();) {
        const QString pair = format.mid(i, 2).toLower();
        if (pair == QLatin1String("hh")) {
            out += two(hours);
            i += 2;
        } else if (pair == QLatin1String("nn") || pair == QLatin1String("mm")) {
            out += two(minutes);
            i += 2;
        } else if (pair == QLatin1String("ss")) {
            out += two(rest);
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

QString TdxfTimer::text() const
{
    // Counting back clamps at zero: an end of 90 with a count of 100 shows 0.
    const int value = isBack_ ? std::max(0, endSeconds() - count_) : count_;
    return formatSeconds(format_, value);
}

void TdxfTimer::showValue()
{
    const QString now = text();
    // An unchanged text returns early, so a roll in progress is not restarted on every tick.
    if (now == shown_)
        return;
    // A roll in progress is cut off, and the new roll starts from the text last shown.
    roll_->stop();
    from_ = style_ == tsRevolvingDrum ? shown_ : now;
    shown_ = now;
    if (style_ == tsRevolvingDrum && isVisible()) {
        phase_ = 0.0;
        roll_->start();
    } else {
        phase_ = 1.0;
        from_ = shown_;
    }
    update();
}

bool TdxfTimer::rolling() const
{
    return roll_->state() == QAbstractAnimation::Running;
}

void TdxfTimer::setEndSec(int s)
{
    endSec_ = s;
    showValue();
}

void TdxfTimer::setEndMin(int m)
{
    endMin_ = m;
    showValue();
}

void TdxfTimer::setEndHour(int h)
{
    endHour_ = h;
    showValue();
}

void TdxfTimer::setIsBack(bool back)
{
    isBack_ = back;
    showValue();
}

void TdxfTimer::setFormat(const QString &format)
{
    format_ = format;
    showValue();
}

void TdxfTimer::setTimerStyle(TimerStyle style)
{
    style_ = style;
    update();
}

void TdxfTimer::setColor(const QColor &c)
{
    color_ = c;
    update();
}

void TdxfTimer::setBorderColor(const QColor &c)
{
    borderColor_ = c;
    update();
}

void TdxfTimer::setTextColor(const QColor &c)
{
    textColor_ = c;
    update();
}

QSize TdxfTimer::sizeHint() const
{
    return QSize(125, 37);
}

void TdxfTimer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(rect(), color_);

    QFont f = font();
    f.setBold(true);
    // The digits are 68% of the control's height, never below 8 pixels: 37 pixels high gives 25.
    f.setPixelSize(std::max(8, int(height() * 0.68)));
    p.setFont(f);
    const QFontMetricsF fm(f);

    if (style_ == tsPlain || shown_.isEmpty()) {
        p.setPen(textColor_);
        p.drawText(rect(), Qt::AlignCenter, shown_);
    } else {
        // One drum per character, side by side, centred in the control.
        const qreal cellW = fm.horizontalAdvance(QLatin1Char('0')) * 1.35;
        const qreal cellH = height() - 6.0;
        const int n = shown_.size();
        const qreal left = (width() - cellW * n) / 2.0;
        for (int i = 0; i < n; ++i) {
            const QRectF cell(left + i * cellW + 1, 3, cellW - 2, cellH);
            // The drum's curve: light in the middle, darker towards its edges.
            QLinearGradient shade(cell.topLeft(), cell.bottomLeft());
            shade.setColorAt(0.0, color_.darker(165));
            shade.setColorAt(0.5, color_.lighter(140));
            shade.setColorAt(1.0, color_.darker(165));
            p.setPen(QPen(color_.darker(200), 1));
            p.setBrush(shade);
            p.drawRoundedRect(cell, 2, 2);

            p.save();
            p.setClipRect(cell);
            p.setPen(textColor_);
            const QChar now = shown_[i];
            // Characters are paired by position from the left. A position that the old text lacks
            // rolls its new character in alone.
            const QChar before = i < from_.size() ? from_[i] : QChar();
            if (phase_ < 1.0 && before != now) {
                // The old value turns away upwards while the new one comes up from below.
                const qreal shift = phase_ * cellH;
                if (!before.isNull())
                    p.drawText(cell.translated(0, -shift), Qt::AlignCenter, QString(before));
                p.drawText(cell.translated(0, cellH - shift), Qt::AlignCenter, QString(now));
            } else {
                p.drawText(cell, Qt::AlignCenter, QString(now));
            }
            p.restore();
        }
    }

    // The border is drawn last, over the drums. The frame's half-pixel inset puts the 1-pixel pen
    // on whole pixels.
    p.setPen(QPen(borderColor_, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
}

} // namespace toolkit
