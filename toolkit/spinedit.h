// TSpinEdit: the number box with up and down arrows.
//
// The box holds a text, not a number. Reading Value reads the text as a whole
// number as it stands, without bringing it into MinValue..MaxValue; a text that
// is no whole number (an empty box among them) reads as MinValue. Setting Value
// clamps it into the range (when MaxValue > MinValue) and shows it. The box
// brings a typed number into the range itself only when it loses the focus.
// Only digits, signs and blanks can be typed. The arrows, the Up and Down keys
// and the wheel step the value by Increment from what Value reads.
#pragma once

#include <QAbstractSpinBox>

namespace toolkit {

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(int increment READ increment WRITE setIncrement)

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    int minValue() const { return min_; }
    void setMinValue(int value) { min_ = value; }
    int maxValue() const { return max_; }
    void setMaxValue(int value) { max_ = value; }
    int increment() const { return increment_; }
    void setIncrement(int value) { increment_ = value; }

    int value() const;
    void setValue(int value);

    // The box's text as typed (what the user sees).
    QString text() const;
    void setText(const QString &text);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int clamp(int value) const;

    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
};

} // namespace toolkit
