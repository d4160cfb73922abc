#include <gtest/gtest.h>

#include "bundle_list.h"

void PrintTo(const BundleLine& line, std::ostream* out) {
    *out << "{" << line.moduleFileName << " | " << line.commandTemplate << "}";
}

namespace {

using Lines = std::vector<BundleLine>;

TEST(BundleList, TakesNamesAndTheTemplateOfTheFirstLineWithThatName) {
    const std::string text =
        "sample.dll=regsvr32.exe /s \"%s\"\r\n"
        "sub\\dir\\other.dll=run.exe %s\r\n"
        "SAMPLE.DLL=ignored %s\r\n"   // same name in other case: the first line's template
        "noequals\r\n"                // no "=": empty name, template of the first "=" line
        "=first empty name\r\n"
        "C:drive.dll=-\n"
        "two=a=b\r"
        "empty=\r\n";
    const Lines expected = {
        {"sample.dll", "regsvr32.exe /s \"%s\""},
        {"other.dll", "run.exe %s"},
        {"SAMPLE.DLL", "regsvr32.exe /s \"%s\""},
        {"", "first empty name"},
        {"", "first empty name"},
        {"drive.dll", "-"},
        {"two", "a=b"},
        {"empty", ""},
    };
    EXPECT_EQ(ParseBundleList(text), expected);
}

TEST(BundleList, LinesWithoutAnyEqualsLineHaveNoTemplate) {
    EXPECT_EQ(ParseBundleList("alone\n\nx.dll=cmd"),
              (Lines{{"", ""}, {"", ""}, {"x.dll", "cmd"}}));
    EXPECT_TRUE(ParseBundleList("").empty());
    EXPECT_EQ(ParseBundleList("a=b\r\n"), (Lines{{"a", "b"}}));  // the last line break adds no line
}

TEST(BundleTemplate, ReplacesTextDirectivesAndDoubledPercents) {
    const std::string path = "C:\\Setup\\Cache\\sample.dll";
    const std::pair<const char*, std::string> cases[] = {
        {"regsvr32.exe /s \"%s\"", "regsvr32.exe /s \"" + path + "\""},
        {"%s %s", path + " " + path},
        {"%s%s%s%s%s", path + path + path + path + path},  // five: the most a template may ask for
        {"100%% sure %s", "100% sure " + path},
        {"%%s", "%s"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [pattern, expected] : cases) {
        auto command = FormatBundleCommand(pattern, path);
        ASSERT_TRUE(command.has_value()) << pattern;
        EXPECT_EQ(*command, expected) << pattern;
    }
}

TEST(BundleTemplate, RefusesEveryOtherDirective) {
    for (const char* pattern : {"%d", "cmd %n", "%x", "%s %s %s %s %s %s", "%S", "%5s", "%-s", "%.3s", "%0:s",
                                "%p", "trailing %", "%%%", "%s %ls", "%*s", "%c"}) {
        EXPECT_FALSE(FormatBundleCommand(pattern, "C:\\m.dll").has_value()) << pattern;
    }
}

}  // namespace
