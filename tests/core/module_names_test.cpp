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

}  // namespace
