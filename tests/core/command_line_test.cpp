#include <gtest/gtest.h>

#include "command_line.h"

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

TEST(SplitCommandLine, FollowsTheSplittingRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog", {"prog"}},
        {"prog -install", {"prog", "-install"}},
        {"prog\t-install\x01-nocopy", {"prog", "-install", "-nocopy"}},  // any byte up to the space is a blank
        {"\"C:\\Program Files\\Bar\\uninstall.exe\" -uninstall -prompt",
         {"C:\\Program Files\\Bar\\uninstall.exe", "-uninstall", "-prompt"}},
        {"p -uninstall \"-prompt\"", {"p", "-uninstall", "-prompt"}},  // quotes are not part of the argument
        {"p \"a b\"c d", {"p", "a bc", "d"}},                           // quotes group within one argument
        {"p a\"\"b", {"p", "ab"}},                                      // empty quotes inside an argument vanish
        {"p \"\" x", {"p", "x"}},                                       // empty quotes at the start are skipped
        {"p \"\"\"\"x", {"p", "x"}},
        {"p \"\"", {"p"}},                                              // nothing after: the list ends
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"p C:\\dir\\\" x", {"p", "C:\\dir\\ x"}},                     // a backslash escapes nothing
        {"\"C:\\tmp\\u.exe\" -df \"C:\\Program Files\\Bar\\\"", {"C:\\tmp\\u.exe", "-df", "C:\\Program Files\\Bar\\"}},
        {"p \xE9t\xE9 \x80", {"p", "\xE9t\xE9", "\x80"}},                // bytes above 127 are ordinary
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << "line: " << c.line;
}

TEST(SplitCommandLine, StopsAtAnEmbeddedZeroByte) {
    EXPECT_EQ(SplitCommandLine(std::string_view("p a\0b", 5)), (Args{"p", "a"}));
}

TEST(ArgumentsHaveSwitch, IsExactAndIgnoresArgumentZero) {
    const Args args = {"-prompt", "-df", "-prompt2", "x", "-NoCopy"};
    EXPECT_FALSE(ArgumentsHaveSwitch(args, "-prompt"));  // argument 0 is never looked at
    EXPECT_TRUE(ArgumentsHaveSwitch(args, "-df"));
    EXPECT_TRUE(ArgumentsHaveSwitch(args, "x"));
    EXPECT_FALSE(ArgumentsHaveSwitch(args, "-nocopy"));  // case counts
    EXPECT_FALSE(ArgumentsHaveSwitch(args, "-prompt2 "));
    EXPECT_FALSE(ArgumentsHaveSwitch(args, ""));
    EXPECT_FALSE(ArgumentsHaveSwitch({}, "-df"));
}

}  // namespace
