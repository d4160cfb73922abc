#include <gtest/gtest.h>

#include "module_names.h"

namespace {

TEST(NumberedModuleName, JoinsStemNumberAndExtension) {
    const struct {
        const char* name;
        int number;
        const char* expected;
    } cases[] = {
        {"SampleBar.dll", 1, "SampleBar1.dll"},
        {"SampleBar.dll", 9, "SampleBar9.dll"},
        {"my.tool.dll", 1, "my1.dll"},        // stem cut at the first dot, extension from the last
        {"bar", 3, "bar3"},                   // no dot: no extension
        {"  spaced.dll ", 2, "spaced2.dll "},  // the stem is trimmed, the extension is not
        {"sub\\mod.dll", 4, "sub\\mod4.dll"},
        {"dir.v2\\mod", 5, "dir5"},           // the last dot stands before the backslash
        {"C:mod", 6, "C:mod6"},
        {".hidden", 7, "7.hidden"},
        {"", 9, "9"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberedModuleName(c.name, c.number), c.expected) << c.name;
}

// What the install folder's check takes for the main module's numbered names.
TEST(ModuleNames, KnowTheNumberedNamesInAnyCase) {
    const struct {
        const char* name;
        const char* mainModule;
        bool numbered;
    } cases[] = {
        {"SampleBar1.dll", "SampleBar.dll", true}, {"samplebar9.DLL", "SampleBar.dll", true},
        {"my2.dll", "my.tool.dll", true},          {"bar3", "bar", true},
        {"SampleBar.dll", "SampleBar.dll", false}, {"SampleBar0.dll", "SampleBar.dll", false},
        {"SampleBar10.dll", "SampleBar.dll", false}, {"SampleBar1.exe", "SampleBar.dll", false},
        {"Other1.dll", "SampleBar.dll", false},    {"SampleBarX.dll", "SampleBar.dll", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumberedModuleName(c.name, c.mainModule), c.numbered) << c.name << " of " << c.mainModule;
    EXPECT_TRUE(IsSameName("Cache", "cACHE"));
    EXPECT_FALSE(IsSameName("Cache", "Cache "));
    EXPECT_FALSE(IsSameName("\xC3\xA9", "\xC3\x89"));  // only A..Z count as one letter in two cases
}

}  // namespace
