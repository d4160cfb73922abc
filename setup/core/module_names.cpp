#include "module_names.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Extension(std::string_view name) {
    const size_t last = name.find_last_of(".\\:");
    if (last == std::string_view::npos || name[last] != '.') return {};
    return name.substr(last);
}

}  // namespace

std::string NumberedModuleName(std::string_view name, int number) {
    std::string_view stem = Trimmed(name);
    stem = stem.substr(0, stem.find('.'));
    return std::string(stem) + std::to_string(number) + std::string(Extension(name));
}
