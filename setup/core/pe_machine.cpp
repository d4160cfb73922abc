#include "pe_machine.h"

namespace {

std::uint32_t Byte(std::string_view bytes, std::uint64_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

std::optional<std::uint64_t> PeCoffHeaderOffset(std::string_view bytes) {
    if (bytes.size() < 64 || bytes.substr(0, 2) != "MZ") return std::nullopt;
    const std::uint64_t header = Byte(bytes, 0x3C) | Byte(bytes, 0x3D) << 8 | Byte(bytes, 0x3E) << 16 |
                                 static_cast<std::uint64_t>(Byte(bytes, 0x3F)) << 24;
    if (header > bytes.size() || bytes.size() - header < 24 || bytes.substr(header, 4) != std::string_view("PE\0\0", 4))
        return std::nullopt;
    return header + 4;
}

std::optional<std::uint16_t> ReadPeMachine(std::string_view bytes) {
    const std::optional<std::uint64_t> coff = PeCoffHeaderOffset(bytes);
    if (!coff) return std::nullopt;
    return static_cast<std::uint16_t>(Byte(bytes, *coff) | Byte(bytes, *coff + 1) << 8);
}

std::string MachineName(std::uint16_t machine) {
    if (machine == kMachineI386) return "32-bit x86";
    if (machine == kMachineAmd64) return "64-bit x64";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "machine 0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(machine >> shift) & 0xF];
    return text;
}
