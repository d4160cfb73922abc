// The machine a module's file is built for, from its PE headers, and its name
// for people. Pure: no Windows header; every offset is checked against the
// bytes it is given.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The machines a toolbar module is built for.
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;

// The offset of the COFF header (after the "PE" signature, whose 20 bytes are
// in `bytes`), or nullopt when the bytes begin with no PE headers.
std::optional<std::uint64_t> PeCoffHeaderOffset(std::string_view bytes);

// The machine of the PE headers at the start of `bytes` (the first few
// kilobytes of a file do), or nullopt when they are no PE headers.
std::optional<std::uint16_t> ReadPeMachine(std::string_view bytes);

// "32-bit x86", "64-bit x64" or "machine 0x...." for another one.
std::string MachineName(std::uint16_t machine);
