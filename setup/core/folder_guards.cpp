#include "folder_guards.h"

#include <string>

#include "path_text.h"

bool IsProgramFolderPath(std::string_view path) {
    if (path.size() < 9) return false;
    // Searching for "progra" also accepts the short form, as in "C:\PROGRA~1\Bar".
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
    // "C:\Program Files\" is refused because nothing follows its backslash, while "C:\Program
    // Files\Bar" passes.
    return !tail.empty() && IsNameStart(tail[0]);
}

std::string_view WithoutNamespacePrefix(std::string_view path, bool& prefixed) {
    const std::string_view prefix = path.substr(0, 4);
    prefixed = prefix == "\\\\?\\" || prefix == "\\\\.\\";
    return prefixed ? path.substr(4) : path;
}
