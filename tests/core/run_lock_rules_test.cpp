#include <gtest/gtest.h>

#include "run_lock_rules.h"

namespace {

TEST(RunLockFileName, OneFolderWrittenAnyWayGivesOneNameAndOthersAnother) {
    const std::string name = RunLockFileName("C:\\PROGRAM FILES\\SAMPLEBAR");
    EXPECT_EQ(name.rfind("kestrova-setup-", 0), 0u) << name;
    EXPECT_EQ(name.size(), sizeof "kestrova-setup-" - 1 + 16 + sizeof ".lock" - 1) << name;
    EXPECT_EQ(name.find_first_of("\\/:"), std::string::npos) << name;
    for (const char* same : {"C:\\PROGRAM FILES\\SAMPLEBAR\\", "\\\\?\\C:\\PROGRAM FILES\\SAMPLEBAR\\",
                             "c:\\Program Files\\SampleBar", "C:\\PROGRAM FILES\\SAMPLEBAR\\\\"})
        EXPECT_EQ(RunLockFileName(same), name) << same;
    for (const char* other : {"C:\\PROGRAM FILES\\SAMPLEBAR2", "C:\\PROGRAM FILES (X86)\\SAMPLEBAR",
                              "D:\\PROGRAM FILES\\SAMPLEBAR", "C:\\PROGRAM FILES\\SAMPLEBAR\\CACHE", ""})
        EXPECT_NE(RunLockFileName(other), name) << other;
    // A share resolves to "\\?\UNC\server\...": the same as "\\server\...".
    EXPECT_EQ(RunLockFileName("\\\\?\\UNC\\HOST\\SHARE\\BAR"), RunLockFileName("\\\\HOST\\SHARE\\BAR"));
}

TEST(WhyNotAdministratorsOnly, OnlyTheSystemAndAdministratorsMayWrite) {
    const std::string admin = "S-1-5-21-1-2-3-500";
    const AccessEntry systemFull{true, false, 0x1F01FF, "S-1-5-18"};
    const AccessEntry adminsModify{true, false, 0x1301BF, "S-1-5-32-544"};
    const AccessEntry usersRead{true, false, 0x1200A9, "S-1-5-32-545"};
    const AccessEntry creatorOwner{true, true, 0x10000000, "S-1-3-0"};
    const AccessEntry installer{true, false, 0x1F01FF,
                                "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
    const struct {
        const char* name;
        std::string owner;
        bool hasList;
        std::vector<AccessEntry> entries;
        bool trusted;
    } cases[] = {
        {"the Windows folder", installer.trustee, true,
         {installer, systemFull, adminsModify, usersRead, creatorOwner}, true},
        {"owned by the running administrator (Wine)", admin, true,
         {systemFull, {true, false, 0x1F01FF, admin}, {true, false, 0x1200A9, "S-1-1-0"}}, true},
        {"owned by a standard user", "S-1-5-21-1-2-3-1001", true, {systemFull}, false},
        {"no access list", "S-1-5-32-544", false, {}, false},
        {"users may add files", "S-1-5-18", true, {systemFull, {true, false, 0x0002, "S-1-5-32-545"}}, false},
        {"users may add folders", "S-1-5-18", true, {{true, false, 0x0004, "S-1-5-32-545"}}, false},
        {"everyone may change the list", "S-1-5-18", true, {{true, false, 0x00040000, "S-1-1-0"}}, false},
        {"everyone has generic write", "S-1-5-18", true, {{true, false, 0x40000000, "S-1-1-0"}}, false},
        {"a denying entry takes nothing to trust away", "S-1-5-18", true,
         {systemFull, {false, false, 0x1F01FF, "S-1-5-32-545"}}, true},
        {"an entry for what the folder holds only", "S-1-5-18", true,
         {systemFull, {true, true, 0x1F01FF, "S-1-5-32-545"}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhyNotAdministratorsOnly(c.owner, c.hasList, c.entries, admin) == nullptr, c.trusted) << c.name;
    // Without the running user's SID, its own folder is not trusted.
    EXPECT_NE(WhyNotAdministratorsOnly(admin, true, {systemFull}, ""), nullptr);
}

}  // namespace
