#include <gtest/gtest.h>

#include "command_line.h"
#include "job_switches.h"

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

// The deferred-deletion entry's command, split again as the -df job splits its
// own command line: the folder is argument 2, the log file follows -log, and
// nothing else appears, as a switch or as an unknown argument.
TEST(ComposeDeferredDeleteCommand, SplitsBackIntoItsParts) {
    const struct {
        const char* copy;
        const char* folder;
        const char* logFile;
        const char* command;
    } cases[] = {
        {"C:\\users\\me\\Temp\\uninstall.exe", "C:\\Program Files\\SampleBar\\", "",
         "\"C:\\users\\me\\Temp\\uninstall.exe\" -df \"C:\\Program Files\\SampleBar\\\""},
        {"C:\\T\\u.exe", "C:\\Program Files\\Sample Bar\\", "C:\\Logs\\setup log.txt",
         "\"C:\\T\\u.exe\" -df \"C:\\Program Files\\Sample Bar\\\" -log \"C:\\Logs\\setup log.txt\""},
        {"C:\\T\\u.exe", "C:\\Program Files\\X\\", "\\\\server\\share\\-prompt",
         "\"C:\\T\\u.exe\" -df \"C:\\Program Files\\X\\\" -log \"\\\\server\\share\\-prompt\""},
    };
    for (const auto& c : cases) {
        const std::string command = ComposeDeferredDeleteCommand(c.copy, c.folder, c.logFile);
        EXPECT_EQ(command, c.command);
        const Args args = SplitCommandLine(command);
        ASSERT_GE(args.size(), 3u) << command;
        EXPECT_EQ(args[0], c.copy);
        EXPECT_EQ(args[1], "-df");
        EXPECT_EQ(args[2], c.folder);
        const JobSwitches switches = ReadJobSwitches(Job::DeleteFolder, args);
        EXPECT_EQ(switches.log, c.logFile);
        EXPECT_EQ(args.size(), *c.logFile ? 5u : 3u);
        EXPECT_FALSE(switches.prompt) << command;
        EXPECT_EQ(switches.unknown, Args{}) << command;
    }
}

// RunOnce runs commands of at most 260 characters: the log file goes first,
// and a command still too long is none. Characters, not bytes, count.
TEST(ComposeDeferredDeleteCommand, StaysWithinTheRunOnceLimit) {
    const std::string copy = "C:\\T\\u.exe";
    const std::string log = "C:\\L\\log.txt";
    const std::string bare = ComposeDeferredDeleteCommand(copy, "C:\\Program Files\\X\\", "");
    const size_t withLog = ComposeDeferredDeleteCommand(copy, "C:\\Program Files\\X\\", log).size();
    const struct {
        const char* label;
        std::string folder;
        size_t limit;
        bool keepsLog;
        bool fits;
    } cases[] = {
        {"all of it fits", "C:\\Program Files\\X\\", withLog, true, true},
        {"the log does not", "C:\\Program Files\\X\\", withLog - 1, false, true},
        {"just the bare command", "C:\\Program Files\\X\\", bare.size(), false, true},
        {"not even that", "C:\\Program Files\\X\\", bare.size() - 1, false, false},
        // Each of these letters is two bytes of UTF-8 and one character.
        {"characters, not bytes", "C:\\Program Files\\\xD0\x97\xD0\xBE\xD1\x8F\\", bare.size() - 1 + 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string command = DeferredDeleteCommandWithin(copy, c.folder, log, c.limit);
        EXPECT_EQ(command.empty(), !c.fits);
        if (c.fits) {
            EXPECT_EQ(command, ComposeDeferredDeleteCommand(copy, c.folder, c.keepsLog ? log : ""));
        }
        EXPECT_LE(Utf16Length(command), c.limit);
    }
    EXPECT_EQ(Utf16Length("a\xD0\x97\xE6\x9D\x8E\xF0\x9F\x98\x80"), 1u + 1u + 1u + 2u);
}

}  // namespace
