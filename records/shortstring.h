// The short string: one length byte, then a fixed field of N single-byte
// characters in code page 1251, of which the first `length` are the text.
//
// Storing cuts a text to N characters without an error and leaves the bytes
// behind it as the buffer held them; reading takes at most N characters, so a
// damaged length byte never reaches outside the field.
#pragma once

#include "cp1251.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace records {

#pragma pack(push, 1)
template <std::size_t N>
struct ShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");
    static constexpr std::size_t kCapacity = N;

    std::uint8_t length;
    char chars[N];

    // The stored characters, code page 1251.
    std::string_view bytes() const
    {
        return std::string_view(chars, std::min<std::size_t>(length, N));
    }
    void setBytes(std::string_view cp1251)
    {
        const std::size_t n = std::min(cp1251.size(), N);
        std::memcpy(chars, cp1251.data(), n);
        length = static_cast<std::uint8_t>(n);
    }

    // The text in UTF-8.
    std::string text() const { return cp1251ToUtf8(bytes()); }
    void setText(std::string_view utf8) { setBytes(utf8ToCp1251(utf8)); }

    bool operator==(std::string_view utf8) const { return text() == utf8; }
    bool operator!=(std::string_view utf8) const { return !(*this == utf8); }
};
#pragma pack(pop)

} // namespace records
