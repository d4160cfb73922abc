#include "version_text.h"

namespace {

bool IsAllDigits(std::string_view part) {
    for (char c : part)
        if (c < '0' || c > '9') return false;
    return true;
}

int Sign(int value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

// Numbers of any length: drop leading zeros, then the longer is the larger,
// and equal lengths compare digit by digit.
int CompareDigits(std::string_view a, std::string_view b) {
    while (!a.empty() && a.front() == '0') a.remove_prefix(1);
    while (!b.empty() && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
    return Sign(a.compare(b));
}

int CompareParts(std::string_view a, std::string_view b) {
    if (IsAllDigits(a) && IsAllDigits(b)) return CompareDigits(a, b);
    // By unsigned character codes, as the system's text comparison does.
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const unsigned char left = static_cast<unsigned char>(a[i]);
        const unsigned char right = static_cast<unsigned char>(b[i]);
        if (left != right) return left > right ? 1 : -1;
    }
    return a.size() == b.size() ? 0 : a.size() > b.size() ? 1 : -1;
}

// The text up to the first "." (all of it when there is none); removes it and the ".".
std::string_view TakePart(std::string_view& text) {
    const size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    return part;
}

}  // namespace

std::string FormatVersionText(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    return std::to_string(mostSignificant >> 16) + "." + std::to_string(mostSignificant & 0xFFFF) + "." +
           std::to_string(leastSignificant >> 16) + "." + std::to_string(leastSignificant & 0xFFFF);
}

int CompareVersionText(std::string_view a, std::string_view b) {
    int result = 0;
    while (result == 0 && !a.empty() && !b.empty()) result = CompareParts(TakePart(a), TakePart(b));
    return result;
}
