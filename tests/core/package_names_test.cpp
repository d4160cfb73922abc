#include <gtest/gtest.h>

#include <string>

#include "package_names.h"

namespace {

// Names as toolbar.ini gives them: ModuleKey, DllName and the FileList keys.
TEST(PackageNames, OnlyNamesTheFileSystemKeepsAsWrittenPass) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"SampleBar", true}, {"SampleBar.dll", true}, {"my.tool.dll", true}, {".hidden", true}, {"Bar 2", true},
        {" Bar", true}, {"Bar~", true}, {"Bar~.dll", true}, {"LongerName~1", true}, {"sample~12", true},
        {"my.tool~3.dll", true}, {"Bar~1.html", true}, {"A~1.b.c", true}, {"nul-helper.dll", true}, {"COM10", true},
        {"Kestrova \xC3\xA9t\xC3\xA9", true}, {"", false}, {".", false}, {"..", false}, {"...", false},
        {"Bar.", false}, {"Bar ", false}, {"Bar. ", false}, {"Bar .", false}, {"a\\b", false}, {"a/b", false},
        {"..\\Victim", false}, {"\\\\server", false}, {"C:", false}, {"x.dll:stream", false}, {"a<b", false},
        {"a>b", false}, {"a\"b", false}, {"a|b", false}, {"a?b", false}, {"a*b", false}, {"a\tb", false},
        {"a\x01", false}, {"CON", false}, {"nul", false}, {"NUL.txt", false}, {"com1", false}, {"LPT9.dll", false},
        {"PRN .txt", false}, {"COM\xC2\xB9", false}, {"SAMPLE~1", false}, {"sampl~12", false}, {"BAR~1.DLL", false},
        {"MYTOOL~3.DLL", false}, {"SAMP~IEU", false}, {"Bar~x.dll", false}, {"~1x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WhyNotPlainName(c.name) == nullptr, c.plain) << "'" << c.name << "'";
}

TEST(PackageNames, SayWhy) {
    EXPECT_STREQ(WhyNotPlainName("Bar."), "it ends in a dot or blank, which the file system drops");
    EXPECT_STREQ(WhyNotPlainName("..\\x"), "it holds a path separator");
    EXPECT_STREQ(WhyNotPlainName("AUX"), "it is a device name");
    EXPECT_STREQ(WhyNotPlainName("SAMPLE~1"), "it has the form of a short (8.3) alias");
}

// Paths are counted in the system's wide characters, as MAX_PATH counts them.
TEST(PackageNames, CountWideCharacters) {
    EXPECT_EQ(WideLength(""), 0u);
    EXPECT_EQ(WideLength("abc"), 3u);
    EXPECT_EQ(WideLength("\xC3\xA9"), 1u);          // two bytes, one character
    EXPECT_EQ(WideLength("\xE4\xB8\xAD"), 1u);      // three bytes
    EXPECT_EQ(WideLength("\xF0\x9F\x98\x80"), 2u);  // beyond the first plane: a surrogate pair
    EXPECT_EQ(WideLength("C:\\\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80.txt"), 12u);
}

}  // namespace
