// Reading a text as a 32-bit signed integer. Pure: no Windows header.
#pragma once
#include <cstdint>
#include <string_view>

// Optional leading blanks (any byte up to and including the space), an
// optional "+" or "-", then decimal digits, or hexadecimal digits after "$",
// "x", "X", "0x" or "0X", up to the end of the text. A decimal number must lie
// in the 32-bit signed range; a hexadecimal one may use all 32 bits and is
// taken as that bit pattern ("$FFFFFFFF" is -1). Any other text, the empty
// text and a number too large for 32 bits give `fallback`.
std::int32_t ReadIntegerText(std::string_view text, std::int32_t fallback);
