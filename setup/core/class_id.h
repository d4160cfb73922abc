// The toolbar class identifier derived from the module key. Pure: no Windows header.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using ClassIdBytes = std::array<std::uint8_t, 16>;

// Registry text of a class identifier: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX},
// upper-case digits, the first three fields little-endian numbers, the last
// eight bytes in order.
std::string FormatClassId(const ClassIdBytes& bytes);

// Base identifier {4E7BD74F-2B8D-469E-92BE-BF2CF4D5FA7D} with the upper-cased
// module key folded into bytes 8..15, last character first, wrapping every 8.
ClassIdBytes DeriveClassIdBytes(std::string_view moduleKey);
