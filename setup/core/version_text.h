// Version texts of files ("2.0.0.1") and their comparison. Pure: no Windows header.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// "a.b.c.d" from the fixed file-version words of a version resource: the high
// and low 16 bits of the most significant word, then of the least significant.
std::string FormatVersionText(std::uint32_t mostSignificant, std::uint32_t leastSignificant);

// 1 when `a` is the higher version, -1 when `b` is, 0 otherwise. Compares part
// by part (parts end at "."), stopping at the first difference or when either
// text runs out, so "1.2" and "1.2.5" compare as 0 and "" equals everything.
// Parts made of digits compare as numbers of any length (2.0.0.10 is above
// 2.0.0.9); a part holding anything else compares with its partner by
// character codes.
int CompareVersionText(std::string_view a, std::string_view b);
