/*
 * Puts the number between the stem and the extension, each cut from the name on its own.
 */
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
