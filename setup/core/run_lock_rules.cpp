#include "run_lock_rules.h"

#include "path_text.h"

namespace {

// The system (S-1-5-18), the administrators (S-1-5-32-544) and the system's
// installer (S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464).
constexpr std::string_view kTrustedSids[] = {
    {"\x01\x01\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12},
    {"\x01\x02\x00\x00\x00\x00\x00\x05\x20\x00\x00\x00\x20\x02\x00\x00", 16},
    {"\x01\x06\x00\x00\x00\x00\x00\x05\x50\x00\x00\x00\xb5\x89\xfb\x38\x19\x84\xc2\xcb\x5c\x6c\x23\x6d"
     "\x57\x00\x77\x6e\xc0\x02\x64\x87",
     32},
};

// Rights that make, replace or delete an entry of the folder, or change the
// folder's owner or access list: FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY,
// FILE_DELETE_CHILD, DELETE, WRITE_DAC, WRITE_OWNER, GENERIC_ALL, GENERIC_WRITE.
constexpr std::uint32_t kChangingRights =
    0x0002 | 0x0004 | 0x0040 | 0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x40000000;

}  // namespace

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

bool IsTrustedSid(std::string_view sid, std::string_view ownUser) {
    if (!ownUser.empty() && sid == ownUser) return true;
    for (std::string_view trusted : kTrustedSids)
        if (sid == trusted) return true;
    return false;
}

bool LetsOthersChange(const AccessEntry& entry, std::string_view ownUser) {
    return entry.allows && !entry.inheritOnly && (entry.mask & kChangingRights) && !IsTrustedSid(entry.trustee, ownUser);
}
