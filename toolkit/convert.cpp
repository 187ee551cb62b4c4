#include "convert.h"

#include "errors.h"

#include "records/integertext.h"

#include <QByteArray>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace toolkit {
namespace {

QChar &separatorSetting()
{
    static QChar sep = [] {
        const QString point = QLocale::system().decimalPoint();
        return point.isEmpty() ? QLatin1Char('.') : point.front();
    }();
    return sep;
}

[[noreturn]] void notInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void notFloat(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A number as decimal digits: value = 0.d1d2d3... * 10^point.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    int point = 0;
};

// The value with 18 significant digits, as the extended type carries it.
Decimal toDecimal(long double value)
{
    Decimal d;
    if (value == 0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    // to_chars writes C notation whatever locale the C library is in (the
    // application object sets it from the user's settings at start):
    // d.ddddddddddddddddde[+-]xx
    char buf[64];
    const std::to_chars_result written =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    const std::string_view s(buf, static_cast<std::size_t>(written.ptr - buf));
    const std::size_t e = s.find('e');
    d.digits = std::string(s.substr(0, 1)) + std::string(s.substr(2, e - 2));
    const char *exponent = buf + e + 1;
    if (*exponent == '+')
        ++exponent; // from_chars takes a minus sign only
    int power = 0;
    std::from_chars(exponent, written.ptr, power);
    d.point = power + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds half away from zero so that at most `decimals` digits stand behind the point.
void roundAt(Decimal &d, int decimals)
{
    const int keep = d.point + decimals; // digits to keep
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.point = 0;
}

// Whether a number in C notation that lies outside the extended type's range
// lies above it: the power of ten of its first significant digit is positive.
bool aboveTheRange(std::string_view plain)
{
    const std::size_t e = plain.find('e');
    const std::string_view mantissa = plain.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    long long power = first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    if (e != std::string_view::npos) {
        std::string_view digits = plain.substr(e + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-')
            digits.remove_prefix(1);
        int exponent = 0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
            exponent = std::numeric_limits<int>::max(); // more digits than an int holds
        power += negative ? -static_cast<long long>(exponent) : exponent;
    }
    return power > 0;
}

char digitAt(const Decimal &d, int index) // index 0 = first digit of the mantissa
{
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
}

} // namespace

QChar decimalSeparator()
{
    return separatorSetting();
}

QChar setDecimalSeparator(QChar separator)
{
    const QChar old = separatorSetting();
    separatorSetting() = separator;
    return old;
}

QString IntToStr(long long value)
{
    return QString::number(value);
}

int StrToInt(const QString &text)
{
    // Characters beyond Latin-1 become '?', which no number holds.
    const QByteArray bytes = text.toLatin1();
    const std::optional<std::int32_t> value =
        records::integerValue(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!value)
        notInteger(text);
    return *value;
}

long double StrToFloat(const QString &text)
{
    const QChar sep = decimalSeparator();
    std::string plain; // the number in C notation
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        plain += static_cast<char>(text[i++].unicode());
    bool mantissa = false;
    while (i < n && isDigit(text[i])) {
        plain += static_cast<char>(text[i++].unicode());
        mantissa = true;
    }
    if (i < n && text[i] == sep) {
        plain += '.';
        ++i;
        mantissa = true;
        while (i < n && isDigit(text[i]))
            plain += static_cast<char>(text[i++].unicode());
    }
    if (!mantissa)
        notFloat(text);
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            plain += static_cast<char>(text[i++].unicode());
        if (i == n || !isDigit(text[i]))
            notFloat(text);
        while (i < n && isDigit(text[i]))
            plain += static_cast<char>(text[i++].unicode());
    }
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i != n)
        notFloat(text);
    if (plain == "." || plain == "+." || plain == "-.")
        return 0;
    // from_chars reads C notation whatever locale the C library is in, where
    // strtold would read the user's separator; it takes no plus sign.
    const char *first = plain.data() + (plain.front() == '+' ? 1 : 0);
    const char *last = plain.data() + plain.size();
    long double value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec == std::errc::result_out_of_range) {
        // A number too large does not convert; one too small reads as zero.
        if (aboveTheRange(plain))
            notFloat(text);
        return 0;
    }
    if (read.ec != std::errc() || read.ptr != last || !std::isfinite(value))
        notFloat(text);
    return value;
}

QString FormatFloat(const QString &pattern, long double value)
{
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int minInt = intPart.count(QLatin1Char('0'));
    const int maxDec = fracPart.count(QLatin1Char('#')) + fracPart.count(QLatin1Char('0'));
    const int minDec = fracPart.count(QLatin1Char('0'));

    Decimal d = toDecimal(value);
    roundAt(d, maxDec);

    QString out;
    const int intDigits = std::max(d.point, 0);
    for (int k = 0; k < std::max(intDigits, minInt) - intDigits; ++k)
        out += QLatin1Char('0');
    for (int k = 0; k < intDigits; ++k)
        out += QLatin1Char(digitAt(d, k));
    int decimals = std::max(static_cast<int>(d.digits.size()) - d.point, minDec);
    decimals = std::min(decimals, maxDec);
    if (decimals > 0) {
        out += decimalSeparator();
        for (int k = 0; k < decimals; ++k)
            out += QLatin1Char(digitAt(d, d.point + k));
    }
    if (d.negative && !d.digits.empty())
        out.prepend(QLatin1Char('-'));
    return out;
}

QString FloatToStrFixed(long double value, int precision, int decimals)
{
    Decimal d = toDecimal(value);
    if (d.point > precision) {
        // Too many integer digits for the precision: scientific notation.
        roundAt(d, precision - d.point);
        QString out = d.negative ? QStringLiteral("-") : QString();
        out += QLatin1Char(digitAt(d, 0)) + QString(decimalSeparator());
        for (int k = 1; k < precision; ++k)
            out += QLatin1Char(digitAt(d, k));
        out += QStringLiteral("E+%1").arg(d.point - 1, 3, 10, QLatin1Char('0'));
        return out;
    }
    roundAt(d, std::min(decimals, precision - d.point));
    QString out;
    if (d.point <= 0)
        out += QLatin1Char('0');
    for (int k = 0; k < d.point; ++k)
        out += QLatin1Char(digitAt(d, k));
    if (decimals > 0) {
        out += decimalSeparator();
        for (int k = 0; k < decimals; ++k)
            out += QLatin1Char(digitAt(d, d.point + k));
    }
    if (d.negative && !d.digits.empty())
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace toolkit
