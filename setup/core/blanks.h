// Blanks as the setup program's texts count them. Pure: no Windows header.
#pragma once
#include <string_view>

// A blank is any byte up to and including the space: control bytes count as blanks.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// `text` without the blanks at its start and at its end.
constexpr std::string_view WithoutOuterBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}
