#include "folder_access.h"

namespace {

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
// In the deleted folder itself, adding anything counts too: a file someone
// made there is his to replace with a link before the start.
constexpr std::uint32_t kTreeRights = kReplaceRights | kAddFile | kAddSubfolder | kGenericWrite;

}  // namespace

bool EntryLetsOthersChange(const AccessEntry& entry, FolderRole role) {
    if (entry.inheritOnly || entry.kind == AccessEntryKind::Deny) return false;
    if (entry.kind == AccessEntryKind::Other) return true;
    return !entry.trusteeIsAdministrators && (entry.mask & (role == FolderRole::Tree ? kTreeRights : kReplaceRights)) != 0;
}
