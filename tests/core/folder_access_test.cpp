#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "folder_access.h"

namespace {

// A SID's bytes from its text form "S-1-5-32-544".
std::string Sid(const std::string& text) {
    std::vector<std::uint64_t> parts;
    for (size_t start = 2; start <= text.size();) {
        const size_t end = std::min(text.find('-', start), text.size());
        parts.push_back(std::stoull(text.substr(start, end - start)));
        start = end + 1;
    }
    std::string bytes = {static_cast<char>(parts[0]), static_cast<char>(parts.size() - 2)};
    for (int shift = 40; shift >= 0; shift -= 8) bytes += static_cast<char>(parts[1] >> shift);
    for (size_t k = 2; k < parts.size(); ++k)
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(parts[k] >> shift);
    return bytes;
}

// Rights as the system numbers them for a folder.
constexpr std::uint32_t kReadAndExecute = 0x001200A9;
constexpr std::uint32_t kFullControl = 0x001F01FF;
constexpr std::uint32_t kModify = 0x001301BF;

TEST(FolderAccess, OnlyTheSystemTheAdministratorsAndTheRunningAdministratorAreAdministrators) {
    const std::string admin = Sid("S-1-5-21-1-2-3-500");
    for (const char* trusted : {"S-1-5-18", "S-1-5-32-544",
                                "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"})
        EXPECT_TRUE(IsAdministratorsSid(Sid(trusted), admin)) << trusted;
    EXPECT_TRUE(IsAdministratorsSid(admin, admin));
    for (const char* other : {"S-1-5-32-545", "S-1-1-0", "S-1-5-11", "S-1-5-21-1-2-3-1001", "S-1-3-0", "S-1-5-19"})
        EXPECT_FALSE(IsAdministratorsSid(Sid(other), admin)) << other;
    // Without the running administrator's SID nobody's own folder counts, nor an empty SID.
    EXPECT_FALSE(IsAdministratorsSid(admin, ""));
    EXPECT_FALSE(IsAdministratorsSid("", ""));
}

// The entries of program folders and drive roots as Windows sets them up, and
// what others could change with them: a folder whose content counts (the one
// the next start deletes, the one that holds the run lock) must take nothing
// from anyone else; a folder above it only no rename, deletion or replacement
// of what it holds.
TEST(FolderAccess, OnlyAdministratorsMayChangeWhatCounts) {
    const std::string admin = Sid("S-1-5-21-1-2-3-500");
    const std::string users = Sid("S-1-5-32-545");
    const std::string administrators = Sid("S-1-5-32-544");
    const std::string creatorOwner = Sid("S-1-3-0");
    const struct {
        const char* label;
        AccessEntry entry;
        bool lettingOthersChangeTree;
        bool lettingOthersChangeAncestor;
    } cases[] = {
        {"administrators, full control", {AccessEntryKind::Allow, false, kFullControl, administrators}, false, false},
        {"administrators, generic all", {AccessEntryKind::Allow, false, 0x10000000, administrators}, false, false},
        {"the running administrator, full control", {AccessEntryKind::Allow, false, kFullControl, admin}, false, false},
        {"users read and run", {AccessEntryKind::Allow, false, kReadAndExecute, users}, false, false},
        // CREATOR OWNER: what a user creates inside is his, not the folder.
        {"inherit-only full control", {AccessEntryKind::Allow, true, 0x10000000, creatorOwner}, false, false},
        {"users may add files", {AccessEntryKind::Allow, false, 0x0002, users}, true, false},
        // A drive's root lets users make folders in it, and nothing more.
        {"users may add folders", {AccessEntryKind::Allow, false, kReadAndExecute | 0x0004, users}, true, false},
        {"users may write", {AccessEntryKind::Allow, false, 0x40000000, users}, true, false},
        {"users may modify", {AccessEntryKind::Allow, false, kModify, users}, true, true},
        {"users may delete what it holds", {AccessEntryKind::Allow, false, 0x0040, users}, true, true},
        {"users may rewrite the access list", {AccessEntryKind::Allow, false, 0x00040000, users}, true, true},
        {"users may take ownership", {AccessEntryKind::Allow, false, 0x00080000, users}, true, true},
        {"users generic all", {AccessEntryKind::Allow, false, 0x10000000, users}, true, true},
        {"a denial is no grant", {AccessEntryKind::Deny, false, kFullControl, users}, false, false},
        {"an entry of another kind", {AccessEntryKind::Other, false, 0, administrators}, true, true},
        {"an inherit-only entry of another kind", {AccessEntryKind::Other, true, kFullControl, users}, false, false},
        {"an allowing entry without a readable trustee", {AccessEntryKind::Allow, false, 0x0002, ""}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EntryLetsOthersChange(c.entry, FolderRole::Tree, admin), c.lettingOthersChangeTree);
        EXPECT_EQ(EntryLetsOthersChange(c.entry, FolderRole::Ancestor, admin), c.lettingOthersChangeAncestor);
    }
}

}  // namespace
