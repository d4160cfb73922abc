/*
 * Builds the toolbar's class identifier in two steps: DeriveClassIdBytes mixes the module key into
 * a fixed base, and FormatClassId writes the bytes as registry text.
 */
#include "class_id.h"

#include "path_text.h"

namespace {

constexpr std::uint32_t kBaseWords[4] = {0x4E7BD74F, 0x469E2B8D, 0x2CBFBE92, 0x7DFAD5F4};

void AppendHex(std::string& out, std::uint8_t byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

}  // namespace

ClassIdBytes DeriveClassIdBytes(std::string_view moduleKey) {
    ClassIdBytes bytes{};
    // Each word is stored lowest byte first, so 0x4E7BD74F becomes 4F D7 7B 4E, whatever the byte
    // order of the machine.
    for (int word = 0; word < 4; ++word)
        for (int shift = 0; shift < 4; ++shift)
            bytes[word * 4 + shift] = static_cast<std::uint8_t>(kBaseWords[word] >> (8 * shift));
    const std::string key = UpperAsciiLetters(moduleKey);
    size_t taken = 0;
    // The key is folded in by exclusive or from its end: for "AB", byte 8 becomes 92 xor 42 = D0
    // and byte 9 becomes BE xor 41 = FF. A ninth character would land on byte 8 again.
    for (size_t i = key.size(); i > 0; --i, ++taken)
        bytes[8 + taken % 8] ^= static_cast<std::uint8_t>(key[i - 1]);
    return bytes;
}

std::string FormatClassId(const ClassIdBytes& b) {
    std::string text = "{";
    for (int i : {3, 2, 1, 0}) AppendHex(text, b[i]);
    text += '-';
    for (int i : {5, 4}) AppendHex(text, b[i]);
    text += '-';
    for (int i : {7, 6}) AppendHex(text, b[i]);
    text += '-';
    for (int i : {8, 9}) AppendHex(text, b[i]);
    text += '-';
    for (int i = 10; i < 16; ++i) AppendHex(text, b[i]);
    return text + "}";
}
