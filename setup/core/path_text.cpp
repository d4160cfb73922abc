#include "path_text.h"

std::string IncludeBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '\\') result += '\\';
    return result;
}

static size_t LastSeparator(std::string_view path) {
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

bool IsProgramFolderPath(std::string_view path) {
    if (path.size() < 9) return false;
    size_t found = LowerAsciiLetters(path).find("progra");
    if (found == std::string::npos) return false;
    return path.find('\\', found) != std::string_view::npos;
}

static bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDeletableFolder(std::string_view path) {
    size_t root = path.find(":\\");
    if (root == std::string_view::npos) return false;
    std::string_view rest = path.substr(root + 2);
    if (rest.size() < 5 || !IsNameStart(rest[0])) return false;
    size_t backslash = rest.find('\\');
    if (backslash == std::string_view::npos) return false;
    std::string_view tail = rest.substr(backslash + 1);
    return !tail.empty() && IsNameStart(tail[0]);
}
