// The value of one hexadecimal digit, for every reader of hexadecimal text in
// the project (student codes, typed integers, RTF's \'hh and picture data).
#pragma once

namespace records {

// 0..15 for '0'..'9', 'a'..'f', 'A'..'F'; -1 for any other character code.
constexpr int hexDigit(char32_t c)
{
    if (c >= U'0' && c <= U'9') return int(c - U'0');
    if (c >= U'a' && c <= U'f') return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return int(c - U'A') + 10;
    return -1;
}

} // namespace records
