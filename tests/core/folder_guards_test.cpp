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

}  // namespace
