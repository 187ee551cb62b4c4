// The programs' rules for a whole number written as text, in one place: the
// journal reads a student's code by them (studentjournal.h), and the toolkit's
// StrToInt reads what the user types by them.
//
// Blanks at the start are skipped; then an optional "+" or "-" and decimal
// digits that fit a signed 32-bit integer, or, without a sign, "$", "x" or "0x"
// (either case) and one to eight hexadecimal digits, whose 32 bits are the
// value; nothing may follow. Any other text has no value. The text is bytes of
// code page 1251 (or Latin-1): only ASCII characters can form a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace records {

std::optional<std::int32_t> integerValue(std::string_view text);

} // namespace records
