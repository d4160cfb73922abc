/*
 * Converts texts between UTF-8, the ANSI code page and UTF-16, first asking the system for the
 * length and then converting into a buffer of that size. ANSI and UTF-8 meet only by way of
 * UTF-16: AnsiBytes and Utf8FromAnsi each build a temporary WideText and pass its view to
 * FromWide. A conversion that fails gives an empty text, which the caller cannot tell from an
 * empty input.
 */
#include "wide_text.h"

#include <windows.h>

#include <cstdlib>

namespace {

std::string FromWide(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

}  // namespace

// The text of every empty WideText: nothing to free.
wchar_t g_noText[1];

WideText::WideText(std::string_view text, unsigned codePage) : text_(g_noText), size_(0) {
    if (text.empty()) return;
    const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return;
    // The length passed in leaves out the terminator, so the system writes none: one more
    // character is allocated for it. When malloc fails, text_ still points at g_noText and c_str()
    // stays usable.
    auto* wide = static_cast<wchar_t*>(malloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
    if (!wide) return;
    const int converted = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide, length);
    size_ = static_cast<size_t>(converted > 0 ? converted : 0);
    wide[size_] = L'\0';
    text_ = wide;
}

WideText::~WideText() {
    if (text_ != g_noText) free(text_);
}

std::string Utf8(std::wstring_view wide) { return FromWide(CP_UTF8, wide); }

std::string AnsiBytes(std::string_view utf8) {
    const WideText wide(utf8);
    return FromWide(CP_ACP, std::wstring_view(wide.c_str(), wide.size()));
}

std::string Utf8FromAnsi(std::string_view ansi) {
    const WideText wide(ansi, CP_ACP);
    return Utf8(std::wstring_view(wide.c_str(), wide.size()));
}
