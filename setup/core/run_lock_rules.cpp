#include "run_lock_rules.h"

#include <cstdint>

#include "path_text.h"

std::string FolderKey(std::string_view resolvedFolder) {
    std::string folder = UpperAsciiLetters(WithoutFinalPathPrefix(resolvedFolder));
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string RunLockFileName(std::string_view resolvedFolder) {
    const std::string folder = FolderKey(resolvedFolder);
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : folder) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char name[] = "kestrova-setup-0123456789abcdef.lock";
    for (int digit = 0; digit < 16; ++digit) name[15 + digit] = "0123456789abcdef"[(hash >> (60 - 4 * digit)) & 0xF];
    return name;
}
