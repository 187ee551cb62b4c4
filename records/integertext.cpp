/*
 * Reads a 32-bit integer from text: leading blanks are skipped, then either a hexadecimal form
 * after "$", "x" or "0x", or an optional sign and decimal digits; any other character rejects the
 * whole text.
 */
#include "integertext.h"

#include "hexdigit.h"

#include <limits>

namespace records {

std::optional<std::int32_t> integerValue(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    if (i == n)
        return std::nullopt;

    const char c = s[i];
    const bool x = c == 'x' || c == 'X';
    const bool zeroX = c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X');
    if (c == '$' || x || zeroX) {
        i += zeroX ? 2 : 1;
        // Eight hex digits at most cannot overflow 32 bits, and the cast turns "$FFFFFFFF" into
        // -1.
        if (i == n || n - i > 8)
            return std::nullopt;
        std::uint32_t value = 0;
        for (; i < n; ++i) {
            const int h = hexDigit(static_cast<unsigned char>(s[i]));
            if (h < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(h);
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    long long value = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        value = value * 10 + (s[i] - '0');
        // The limit of kMax + 1 keeps the sum from overflowing and still lets "-2147483648"
        // through to be negated into range.
        if (value > kMax + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > kMax || value < -kMax - 1)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace records
