/*
 * Keeps the value only as the line edit's text: value parses it at each read, and setValue clamps
 * it and writes it back. Stepping and focus loss both go through these two.
 */
#include "spinedit.h"

#include "convert.h"
#include "errors.h"

#include <QLineEdit>

namespace toolkit {

TSpinEdit::TSpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setText(QStringLiteral("0"));
}

int TSpinEdit::clamp(int value) const
{
    // An empty or inverted range, such as min 10 with max 5, clamps nothing.
    if (max_ <= min_)
        return value;
    return value < min_ ? min_ : value > max_ ? max_ : value;
}

int TSpinEdit::value() const
{
    try {
        return StrToInt(text());
    } catch (const EConvertError &) {
        return min_;
    }
}

void TSpinEdit::setValue(int value)
{
    setText(QString::number(clamp(value)));
}

QString TSpinEdit::text() const
{
    return lineEdit()->text();
}

void TSpinEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps)
{
    setValue(value() + steps * increment_);
    selectAll();
}

QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    for (const QChar c : input) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return QValidator::Invalid;
    }
    // Only the characters are checked, never their order, so any such text is accepted as it
    // stands.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    const int v = value();
    // Only a number outside the range is rewritten. Unparsable text reads as min, which clamps to
    // itself, so it stays as typed.
    if (clamp(v) != v)
        setValue(v);
}

} // namespace toolkit
