// Conversions between texts and numbers as the lab programs know them.
//
// StrToInt reads a whole number by the programs' integer rules, the journal's
// own (records/integertext.h: blanks before, a sign or a hexadecimal prefix,
// nothing after); StrToFloat reads a decimal
// number under the system's decimal separator; FormatFloat writes a number with
// digit placeholders ("#.##"); FloatToStrFixed writes fixed notation. Failures
// raise EConvertError with the text that the error box shows.
//
// The system's decimal separator is read once from the regional settings
// (LC_NUMERIC / LANG through QLocale::system()); tests may set it. It is the
// only setting these conversions follow: none of them depends on the locale
// that the C library is in (the application object sets that one from the
// environment too, so strtold or printf would read and write the user's own
// separator behind this setting's back).
#pragma once

#include <QChar>
#include <QString>

namespace toolkit {

QChar decimalSeparator();
// Returns the previous separator.
QChar setDecimalSeparator(QChar separator);

QString IntToStr(long long value);

// "'%s' is not a valid integer value" on failure.
int StrToInt(const QString &text);

// "'%s' is not a valid floating point value" on failure.
long double StrToFloat(const QString &text);

// Digit placeholders: '#' shows a digit only where it is significant, '0' always;
// one '.' marks the decimal separator. "#.##" gives ",45" for 0.45 under a comma,
// "9" for 9.0 and an empty text for 0. Rounds half away from zero.
QString FormatFloat(const QString &pattern, long double value);

// Fixed notation: at least one integer digit, the separator and exactly
// `decimals` decimals, rounded once to at most `precision` significant digits.
QString FloatToStrFixed(long double value, int precision = 10, int decimals = 5);

} // namespace toolkit
