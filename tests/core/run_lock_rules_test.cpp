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

}  // namespace
