/*
 * Splits, joins and checks path texts by their bytes alone. The checks build on the helpers: a
 * name within a folder is cut into parts that each go through the device-name test, and a final
 * path is stripped of its prefix before it is compared. No state is kept between calls.
 */
#include "path_text.h"

std::string IncludeBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

static size_t LastSeparator(std::string_view path) {
    // The colon counts too, so "C:name" splits into "C:" and "name".
    return path.find_last_of("\\:");
}

std::string FolderPart(std::string_view path) {
    size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? std::string() : std::string(path.substr(0, separator + 1));
}

std::string FileNamePart(std::string_view path) {
    size_t separator = LastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string LowerAsciiLetters(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string UpperAsciiLetters(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// A digit 1 to 9, or a superscript one, two or three (UTF-8 C2 B9, C2 B2, C2 B3).
static bool IsDeviceDigit(std::string_view digit) {
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool IsDeviceName(std::string_view part) {
    // The system takes the part before its first dot, trailing blanks removed.
    std::string base = UpperAsciiLetters(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    // The size test keeps out a bare "COM". All that follows the three letters must be one digit,
    // so "COM10" leaves "10" and is no device name.
    return base.size() >= 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           IsDeviceDigit(std::string_view(base).substr(3));
}

bool IsNameWithinFolder(std::string_view name) {
    if (name.empty() || name.find(':') != std::string_view::npos || name[0] == '\\' || name[0] == '/') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("\\/", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A part of only dots and blanks climbs or vanishes; the last part must name a file.
        if (part.find_first_not_of(". ") == std::string_view::npos) {
            // A "." between separators changes nothing and passes, as in "a\.\b". An empty part,
            // from a doubled or a trailing separator, also gets here and is refused.
            if (part != "." || end == std::string_view::npos) return false;
        } else if (IsDeviceName(part)) {
            return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::string WithoutFinalPathPrefix(std::string_view finalPath) {
    constexpr std::string_view uncPrefix = "\\\\?\\UNC\\";
    constexpr std::string_view localPrefix = "\\\\?\\";
    // The longer prefix must be tried first, because it begins with the local one: otherwise
    // "\\?\UNC\server\share" would become "UNC\server\share".
    if (finalPath.substr(0, uncPrefix.size()) == uncPrefix)
        return "\\\\" + std::string(finalPath.substr(uncPrefix.size()));
    if (finalPath.substr(0, localPrefix.size()) == localPrefix)
        return std::string(finalPath.substr(localPrefix.size()));
    return std::string(finalPath);
}

static std::string_view WithoutTrailingBackslash(std::string_view path) {
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

static char LowerAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsFinalPathBelow(std::string_view finalPath, std::string_view rootFinalPath, std::string_view relative) {
    // With an empty `relative` this is the root and a backslash, which the trimming below drops,
    // so the root itself matches.
    const std::string expected = IncludeBackslash(WithoutFinalPathPrefix(rootFinalPath)) + std::string(relative);
    const std::string actual = WithoutFinalPathPrefix(finalPath);
    const std::string_view a = WithoutTrailingBackslash(actual);
    const std::string_view b = WithoutTrailingBackslash(expected);
    // Equal lengths keep the loop within both texts and refuse a path that merely begins with the
    // expected one.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAsciiLetter(a[i]) != LowerAsciiLetter(b[i])) return false;
    return true;
}
