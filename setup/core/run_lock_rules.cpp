#include "run_lock_rules.h"

#include "path_text.h"

namespace {

// The system, the administrators and the system's installer (TrustedInstaller).
constexpr std::string_view kTrustedSids[] = {
    "S-1-5-18",
    "S-1-5-32-544",
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
};

// Rights that make, replace or delete an entry of the folder, or change the
// folder's owner or access list: FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY,
// FILE_DELETE_CHILD, DELETE, WRITE_DAC, WRITE_OWNER, GENERIC_ALL, GENERIC_WRITE.
constexpr std::uint32_t kChangingRights =
    0x0002 | 0x0004 | 0x0040 | 0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x40000000;

bool IsTrusted(std::string_view sid, std::string_view ownUser) {
    if (!ownUser.empty() && sid == ownUser) return true;
    for (std::string_view trusted : kTrustedSids)
        if (sid == trusted) return true;
    return false;
}

}  // namespace

std::string RunLockFileName(std::string_view resolvedFolder) {
    std::string folder = UpperAsciiLetters(WithoutFinalPathPrefix(resolvedFolder));
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : folder) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    std::string name = "kestrova-setup-";
    for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(hash >> shift) & 0xF];
    return name + ".lock";
}

const char* WhyNotAdministratorsOnly(std::string_view owner, bool hasList, const std::vector<AccessEntry>& entries,
                                     std::string_view ownUser) {
    if (!IsTrusted(owner, ownUser)) return "its owner is not the system or the administrators";
    if (!hasList) return "it has no access list: everyone may write there";
    for (const AccessEntry& entry : entries)
        if (entry.allows && !entry.inheritOnly && (entry.mask & kChangingRights) && !IsTrusted(entry.trustee, ownUser))
            return "its access list lets others than the system and the administrators write there";
    return nullptr;
}
