#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

TEST(RunLockFolder, OnlyTheSystemAndAdministratorsMayWrite) {
    const std::string admin = Sid("S-1-5-21-1-2-3-500");
    for (const char* trusted : {"S-1-5-18", "S-1-5-32-544",
                                "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"})
        EXPECT_TRUE(IsTrustedSid(Sid(trusted), admin)) << trusted;
    EXPECT_TRUE(IsTrustedSid(admin, admin));
    for (const char* other : {"S-1-5-32-545", "S-1-1-0", "S-1-5-11", "S-1-5-21-1-2-3-1001", "S-1-3-0", "S-1-5-19"})
        EXPECT_FALSE(IsTrustedSid(Sid(other), admin)) << other;
    // Without the running user's SID nobody's own folder is trusted, nor an empty SID.
    EXPECT_FALSE(IsTrustedSid(admin, ""));
    EXPECT_FALSE(IsTrustedSid("", ""));

    const std::string users = Sid("S-1-5-32-545");
    const std::string administrators = Sid("S-1-5-32-544");
    const std::string creatorOwner = Sid("S-1-3-0");
    const struct {
        const char* name;
        AccessEntry entry;
        bool letsOthersChange;
    } cases[] = {
        {"users read and run", {true, false, 0x1200A9, users}, false},
        {"users may add files", {true, false, 0x0002, users}, true},
        {"users may add folders", {true, false, 0x0004, users}, true},
        {"users may delete entries", {true, false, 0x0040, users}, true},
        {"users may change the list", {true, false, 0x00040000, users}, true},
        {"users may take ownership", {true, false, 0x00080000, users}, true},
        {"users have generic write", {true, false, 0x40000000, users}, true},
        {"users have generic all", {true, false, 0x10000000, users}, true},
        {"administrators have full control", {true, false, 0x1F01FF, administrators}, false},
        {"the running administrator has full control", {true, false, 0x1F01FF, admin}, false},
        {"a denying entry", {false, false, 0x1F01FF, users}, false},
        {"an entry for what the folder holds only (creator owner)", {true, true, 0x10000000, creatorOwner}, false},
        {"an entry of unknown kind", {true, false, 0xFFFFFFFF, ""}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(LetsOthersChange(c.entry, admin), c.letsOthersChange) << c.name;
}

}  // namespace
