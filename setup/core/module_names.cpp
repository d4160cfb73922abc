#include "module_names.h"

#include "blanks.h"

namespace {

std::string_view Extension(std::string_view name) {
    const size_t last = name.find_last_of(".\\:");
    // In "a.b\c" the backslash is found last, so a folder's dot gives no extension.
    if (last == std::string_view::npos || name[last] != '.') return {};
    return name.substr(last);
}

}  // namespace

std::string NumberedModuleName(std::string_view name, int number) {
    std::string_view stem = WithoutOuterBlanks(name);
    stem = stem.substr(0, stem.find('.'));
    return std::string(stem) + std::to_string(number) + std::string(Extension(name));
}

bool IsSameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        const char x = a[k] >= 'A' && a[k] <= 'Z' ? static_cast<char>(a[k] - 'A' + 'a') : a[k];
        const char y = b[k] >= 'A' && b[k] <= 'Z' ? static_cast<char>(b[k] - 'A' + 'a') : b[k];
        if (x != y) return false;
    }
    return true;
}

bool IsNumberedModuleName(std::string_view name, std::string_view mainModule) {
    std::string_view stem = WithoutOuterBlanks(mainModule);
    stem = stem.substr(0, stem.find('.'));
    const std::string_view extension = Extension(mainModule);
    if (name.size() != stem.size() + 1 + extension.size()) return false;
    const char digit = name[stem.size()];
    return digit >= '1' && digit <= '9' && IsSameName(name.substr(0, stem.size()), stem) &&
           IsSameName(name.substr(stem.size() + 1), extension);
}
