/*
 * Reads a decimal or hexadecimal number into 32 bits, or gives the fallback when the text is not
 * entirely a number. It works in order through leading blanks, a sign, a prefix and the digits,
 * collecting the magnitude without its sign until the end.
 */
#include "integer_text.h"

#include "blanks.h"

namespace {

int DigitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t ReadIntegerText(std::string_view text, std::int32_t fallback) {
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    // The sign comes before the prefix, so "-$10" is read as -16.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';

    bool hexadecimal = false;
    std::string_view rest = text.substr(pos);
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        hexadecimal = true;
        pos += 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hexadecimal = true;
        pos += 2;
    }
    if (pos >= text.size()) return fallback;  // no digit at all

    // The largest magnitude allowed: all 32 bits in hexadecimal, the signed range in decimal.
    const std::uint64_t limit = hexadecimal ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], hexadecimal);
        // A blank after the digits is refused as well: "12 " gives the fallback.
        if (digit < 0) return fallback;
        magnitude = magnitude * (hexadecimal ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > limit) return fallback;
    }
    // Two's complement in 32 bits; the casts are well defined on unsigned values.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    // Negating the unsigned bits avoids signed overflow: "-2147483648" has the magnitude
    // 0x80000000, which stays the same and is the lowest 32-bit value. Without a sign,
    // "0xFFFFFFFF" gives -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}
