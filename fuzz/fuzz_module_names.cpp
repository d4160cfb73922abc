// Names from toolbar.ini: the main module's DllName and the FileList keys.
// A numbered name is always a stem of the name, the number and an extension
// of the name: the stem is where the trimmed name begins, up to its first
// ".", the extension the name's end from its last "." with no separator after
// it; the nine numbers the install tries give nine names. The guard of
// FileList names takes "\" and "/" alike, ignores letter case, never takes a
// name that climbs out or is rooted, and keeps taking a name put one folder
// down. The first byte is the number; the rest is the name.
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "module_names.h"
#include "path_text.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

void CheckNumberedName(std::string_view name, int number) {
    const std::string numbered = NumberedModuleName(name, number);
    const std::string digits = std::to_string(number);
    // The stem holds no ".", the number none, and the extension begins with one.
    const size_t dot = numbered.find('.');
    const std::string_view extension = dot == std::string::npos ? std::string_view() : std::string_view(numbered).substr(dot);
    const std::string_view front = std::string_view(numbered).substr(0, dot);
    FUZZ_CHECK(front.size() >= digits.size() && front.substr(front.size() - digits.size()) == digits);
    const std::string_view stem = front.substr(0, front.size() - digits.size());

    FUZZ_CHECK(name.size() >= extension.size() && name.substr(name.size() - extension.size()) == extension);
    FUZZ_CHECK(extension.find_first_of("\\:") == std::string_view::npos);
    FUZZ_CHECK(extension.empty() == (name.find('.') == std::string_view::npos ||
                                     name.find_first_of("\\:", name.rfind('.')) != std::string_view::npos));

    size_t begin = 0;
    while (begin < name.size() && IsBlank(name[begin])) ++begin;
    std::string_view trimmed = name.substr(begin);
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
    FUZZ_CHECK(trimmed.substr(0, stem.size()) == stem);
    FUZZ_CHECK(stem.size() == trimmed.size() || trimmed[stem.size()] == '.');
}

void CheckFileListName(std::string_view name) {
    const bool taken = IsNameWithinFolder(name);
    std::string slashes(name);
    for (char& c : slashes)
        if (c == '\\') c = '/';
    FUZZ_CHECK(IsNameWithinFolder(slashes) == taken);
    FUZZ_CHECK(IsNameWithinFolder(UpperAsciiLetters(name)) == taken);
    FUZZ_CHECK(IsNameWithinFolder(LowerAsciiLetters(name)) == taken);
    FUZZ_CHECK(!IsNameWithinFolder("..\\" + std::string(name)));
    FUZZ_CHECK(!IsNameWithinFolder("\\" + std::string(name)));
    if (!taken) return;
    FUZZ_CHECK(IsNameWithinFolder("sub\\" + std::string(name)));
    FUZZ_CHECK(name.find(':') == std::string_view::npos && name[0] != '\\' && name[0] != '/');
    // No part climbs: every part of only dots and blanks is a lone "." before a separator.
    for (size_t start = 0;;) {
        const size_t end = slashes.find('/', start);
        const std::string_view part = std::string_view(slashes).substr(start, end == std::string::npos ? end : end - start);
        if (part.find_first_not_of(". ") == std::string_view::npos) FUZZ_CHECK(part == "." && end != std::string::npos);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Any number, the negative ones too; then the ones the install tries.
    CheckNumberedName(name, static_cast<signed char>(data[0]) * 1000003);
    std::set<std::string> tried;
    for (int number = 1; number <= 9; ++number) {
        CheckNumberedName(name, number);
        tried.insert(NumberedModuleName(name, number));
        // The install folder's check knows each numbered name, in any case, and no other number.
        FUZZ_CHECK(IsNumberedModuleName(NumberedModuleName(name, number), name));
        FUZZ_CHECK(IsNumberedModuleName(UpperAsciiLetters(NumberedModuleName(name, number)), name));
    }
    FUZZ_CHECK(tried.size() == 9);
    FUZZ_CHECK(!IsNumberedModuleName(NumberedModuleName(name, 10), name));
    FUZZ_CHECK(!IsNumberedModuleName(NumberedModuleName(name, 0), name));
    CheckFileListName(name);
    return 0;
}
