#include <gtest/gtest.h>

#include "folder_access.h"

namespace {

// Rights as the system numbers them for a folder.
constexpr std::uint32_t kReadAndExecute = 0x001200A9;
constexpr std::uint32_t kFullControl = 0x001F01FF;
constexpr std::uint32_t kAddSubfolder = 0x0004;
constexpr std::uint32_t kModify = 0x001301BF;
constexpr std::uint32_t kDeleteChild = 0x0040;
constexpr std::uint32_t kWriteAccessList = 0x00040000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;

// The entries of program folders and drive roots as Windows sets them up, and
// what others could change with them: the folder whose tree the next start
// deletes must take nothing from anyone else; a folder above it only no
// rename, deletion or replacement of what it holds.
TEST(FolderAccess, OnlyAdministratorsMayChangeWhatTheStartDeletes) {
    const struct {
        const char* label;
        AccessEntry entry;
        bool lettingOthersChangeTree;
        bool lettingOthersChangeAncestor;
    } cases[] = {
        {"administrators, full control", {AccessEntryKind::Allow, false, true, kFullControl}, false, false},
        {"administrators, generic all", {AccessEntryKind::Allow, false, true, kGenericAll}, false, false},
        {"users read and run", {AccessEntryKind::Allow, false, false, kReadAndExecute}, false, false},
        // CREATOR OWNER: what a user creates inside is his, not the folder.
        {"inherit-only full control", {AccessEntryKind::Allow, true, false, kFullControl}, false, false},
        // A drive's root lets users make folders in it, and nothing more.
        {"users may add folders", {AccessEntryKind::Allow, false, false, kReadAndExecute | kAddSubfolder}, true, false},
        {"users may write", {AccessEntryKind::Allow, false, false, kGenericWrite}, true, false},
        {"users may modify", {AccessEntryKind::Allow, false, false, kModify}, true, true},
        {"users may delete what it holds", {AccessEntryKind::Allow, false, false, kDeleteChild}, true, true},
        {"users may rewrite the access list", {AccessEntryKind::Allow, false, false, kWriteAccessList}, true, true},
        {"users generic all", {AccessEntryKind::Allow, false, false, kGenericAll}, true, true},
        {"a denial is no grant", {AccessEntryKind::Deny, false, false, kFullControl}, false, false},
        {"an entry of another kind", {AccessEntryKind::Other, false, true, 0}, true, true},
        {"an inherit-only entry of another kind", {AccessEntryKind::Other, true, false, kFullControl}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EntryLetsOthersChange(c.entry, FolderRole::Tree), c.lettingOthersChangeTree);
        EXPECT_EQ(EntryLetsOthersChange(c.entry, FolderRole::Ancestor), c.lettingOthersChangeAncestor);
    }
}

}  // namespace
