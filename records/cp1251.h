// Code page 1251 (Windows Cyrillic), the character set of every stored text.
//
// The record files hold single-byte texts; in memory the programs work in UTF-8
// (records/) and QString (the windows). Characters with no place in the code page
// are stored as '?'.
#pragma once

#include <string>
#include <string_view>

namespace records {

std::string cp1251ToUtf8(std::string_view bytes);
// The character of one byte, as one UTF-16 unit (the code page lies in the BMP).
char16_t cp1251ToUtf16(unsigned char byte);
std::string utf8ToCp1251(std::string_view utf8);
// The number of code-page characters that utf8 holds (one per code point).
std::size_t utf8Length(std::string_view utf8);

} // namespace records
