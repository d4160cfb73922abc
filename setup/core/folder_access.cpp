#include "folder_access.h"

namespace {

// The system (S-1-5-18), the administrators (S-1-5-32-544) and the system's
// installer (S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464).
constexpr std::string_view kAdministratorsSids[] = {
    {"\x01\x01\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12},
    {"\x01\x02\x00\x00\x00\x00\x00\x05\x20\x00\x00\x00\x20\x02\x00\x00", 16},
    {"\x01\x06\x00\x00\x00\x00\x00\x05\x50\x00\x00\x00\xb5\x89\xfb\x38\x19\x84\xc2\xcb\x5c\x6c\x23\x6d"
     "\x57\x00\x77\x6e\xc0\x02\x64\x87",
     32},
};

// The rights that matter, as the system numbers them for a folder.
constexpr std::uint32_t kAddFile = 0x0002;
constexpr std::uint32_t kAddSubfolder = 0x0004;
constexpr std::uint32_t kDeleteChild = 0x0040;
constexpr std::uint32_t kDelete = 0x00010000;
constexpr std::uint32_t kWriteAccessList = 0x00040000;
constexpr std::uint32_t kWriteOwner = 0x00080000;
constexpr std::uint32_t kMaximumAllowed = 0x02000000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;

// Rights that let someone put another entry in the place of one on the way
// (rename or delete it, then make a new one), or give himself those rights.
constexpr std::uint32_t kReplaceRights =
    kDeleteChild | kDelete | kWriteAccessList | kWriteOwner | kMaximumAllowed | kGenericAll;
// In the folder itself, adding anything counts too: a file someone made there
// is his to replace with a link, a lock file his to take first.
constexpr std::uint32_t kTreeRights = kReplaceRights | kAddFile | kAddSubfolder | kGenericWrite;

}  // namespace

bool IsAdministratorsSid(std::string_view sid, std::string_view ownUser) {
    if (!ownUser.empty() && sid == ownUser) return true;
    for (std::string_view administrators : kAdministratorsSids)
        if (sid == administrators) return true;
    return false;
}

bool EntryLetsOthersChange(const AccessEntry& entry, FolderRole role, std::string_view ownUser) {
    if (entry.inheritOnly || entry.kind == AccessEntryKind::Deny) return false;
    if (entry.kind == AccessEntryKind::Other) return true;
    return (entry.mask & (role == FolderRole::Tree ? kTreeRights : kReplaceRights)) != 0 &&
           !IsAdministratorsSid(entry.trustee, ownUser);
}
