#include "package_names.h"

#include "path_text.h"

namespace {

bool IsRefusedCharacter(char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

bool IsLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An 8.3 name (at most 8 characters, then at most one dot and 3 more) whose
// first part holds a "~" followed by letters or digits up to its end: the
// form the system gives a long name's short alias ("SAMPLE~1", "SAMP~IEU").
bool LooksLikeShortAlias(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const bool shortExtension = dot == std::string_view::npos ||
                                (name.size() - dot - 1 <= 3 && name.find('.', dot + 1) == std::string_view::npos);
    if (base.size() > 8 || !shortExtension) return false;
    const size_t tilde = base.rfind('~');
    if (tilde == std::string_view::npos || tilde + 1 == base.size()) return false;
    for (size_t k = tilde + 1; k < base.size(); ++k)
        if (!IsLetterOrDigit(base[k])) return false;
    return true;
}

}  // namespace

const char* WhyNotPlainName(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.find_first_of("\\/") != std::string_view::npos) return "it holds a path separator";
    if (name == "." || name == "..") return "it is . or ..";
    for (char c : name)
        if (IsRefusedCharacter(c)) return "it holds a character Windows refuses in a name";
    if (name.back() == '.' || name.back() == ' ') return "it ends in a dot or blank, which the file system drops";
    if (IsDeviceName(name)) return "it is a device name";
    if (LooksLikeShortAlias(name)) return "it has the form of a short (8.3) alias";
    return nullptr;
}

size_t WideLength(std::string_view text) {
    size_t length = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++length;  // each sequence's first byte (or a stray byte)
        if (byte >= 0xF0) ++length;           // a character beyond the first plane: two wide characters
    }
    return length;
}
