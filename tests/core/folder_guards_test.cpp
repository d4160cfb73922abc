#include <gtest/gtest.h>

#include "folder_guards.h"

namespace {

struct GuardCase {
    const char* path;
    bool programFolder;
    bool deletable;
};

TEST(FolderGuards, AcceptAndRefuseTheKnownPaths) {
    const GuardCase cases[] = {
        {"C:\\Program Files\\Kestrova\\", true, true},
        {"C:\\Program Files\\Kestrova\\Cache", true, true},
        {"C:\\PROGRA~1\\Kestrova\\", true, true},
        {"C:\\Program Files\\", true, false},
        {"C:\\Programs", false, false},
        {"C:\\Users\\me\\Downloads\\", false, true},
        {"D:\\MyPrograms\\Tool\\", true, true},
        {"C:\\prog\\", false, false},
        {"C:\\ab\\c", false, false},
        {"C:\\Program Files\\.hidden\\", true, false},
        {"C:\\Program Files\\\\", true, false},
        {"\\\\server\\Programs\\x\\", true, false},
        {"", false, false},
        {"-prompt", false, false},
        {"C:\\PrOgRaM Files\\x", true, true},
        {"C:\\_ab\\9", false, true},
        {"C:\\_a\\9", false, false},
        {"C:\\abcd\\-x\\", false, false},
        {"C:\\-abc\\x\\", false, false},
        {"C:\\abcde", false, false},
        {"C:\\Program Files\\..\\..\\", true, false},
        {"C:\\Program Files\\ x\\", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsProgramFolderPath(c.path), c.programFolder) << c.path;
        EXPECT_EQ(IsDeletableFolder(c.path), c.deletable) << c.path;
    }
}

// What the -df job hands to the system's path resolution.
TEST(FolderGuards, NamespacePrefixesComeOff) {
    const struct {
        const char* path;
        const char* without;
        bool prefixed;
    } cases[] = {
        {"\\\\?\\C:\\Program Files\\..\\Victim\\", "C:\\Program Files\\..\\Victim\\", true},
        {"\\\\.\\C:\\Program Files\\x\\", "C:\\Program Files\\x\\", true},
        {"\\\\?\\UNC\\server\\share\\x", "UNC\\server\\share\\x", true},
        {"C:\\Program Files\\x\\", "C:\\Program Files\\x\\", false},
        {"\\\\server\\Programs\\x\\", "\\\\server\\Programs\\x\\", false},
        {"\\\\?", "\\\\?", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        bool prefixed = !c.prefixed;
        EXPECT_EQ(WithoutNamespacePrefix(c.path, prefixed), c.without) << c.path;
        EXPECT_EQ(prefixed, c.prefixed) << c.path;
    }
}

}  // namespace
