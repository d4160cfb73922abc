#include <gtest/gtest.h>

#include "log_line.h"

namespace {

const UtcMoment kMoment{2024, 3, 5, 7, 4, 9};

TEST(LogLine, LaysOutTimeJobStepDetailAndOutcome) {
    EXPECT_EQ(FormatLogTime(kMoment), "2024-03-05T07:04:09Z");
    EXPECT_EQ(FormatLogTime(UtcMoment{10000, 12, 31, 23, 59, 59}), "10000-12-31T23:59:59Z");
    EXPECT_EQ(FormatLogLine(kMoment, "-install", "copy", "C:\\a.dll to C:\\b.dll", "ok"),
              "2024-03-05T07:04:09Z | -install | copy | C:\\a.dll to C:\\b.dll | ok\r\n");
    EXPECT_EQ(FormatLogLine(kMoment, "-df", "", "", ""), "2024-03-05T07:04:09Z | -df |  |  | \r\n");
}

TEST(LogLine, EveryEntryStaysOneLine) {
    // Texts from the registry or the package may hold line breaks or other control characters.
    const std::string line =
        FormatLogLine(kMoment, "-uninstall", "farewell\npage", "C:\\x\r\nfake | line\t\x01\x7F", "ok\r\n");
    EXPECT_EQ(line, "2024-03-05T07:04:09Z | -uninstall | farewell page | C:\\x  fake | line    | ok  \r\n");
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2);
}

TEST(FailureOutcome, WritesTheCodeAndTheSystemTextOnOneLine) {
    const struct {
        unsigned long code;
        const char* text;
        const char* expected;
    } cases[] = {
        {5, "Access is denied.\r\n", "failed: error 5: Access is denied."},
        {2, "  The system cannot find\r\nthe file specified.  \r\n",
         "failed: error 2: The system cannot find the file specified."},
        {87, "", "failed: error 87"},
        {87, " \r\n\t", "failed: error 87"},
        {0xFFFF, "x", "failed: error 65535: x"},
        {0x80004005UL, "Unspecified error\r\n", "failed: error 0x80004005: Unspecified error"},
        {0x10000, "", "failed: error 0x00010000"},
        {0, "The operation completed successfully.\r\n", "failed"},  // no error was recorded: none is claimed
        // Inserts the system leaves unfilled; a percent sign of the text stays.
        {193, "Bad EXE format for %1.\r\n", "failed: error 193: Bad EXE format for the file."},
        {193, "%1 is not a valid Win32 application.", "failed: error 193: the file is not a valid Win32 application."},
        {317, "No text for %12 in %2, 100% sure", "failed: error 317: No text for the file in the file, 100% sure"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureOutcome(c.code, c.text), c.expected) << c.code;
}

TEST(ExitCodeOutcome, NamesTheCode) {
    EXPECT_EQ(ExitCodeOutcome(0), "exit code 0");
    EXPECT_EQ(ExitCodeOutcome(5), "exit code 5");
    // A crash's status is an exit code too, told as the system gives it.
    EXPECT_EQ(ExitCodeOutcome(0xC0000005), "exit code 3221225477");
}

TEST(RequestOutcome, SaysWhetherItCountedAndWhatTheServerAnswered) {
    EXPECT_EQ(RequestOutcome(true, 200), "accepted, HTTP status 200");
    EXPECT_EQ(RequestOutcome(false, 404), "not accepted, HTTP status 404");
    EXPECT_EQ(RequestOutcome(true, 0), "accepted, no status readable");
    EXPECT_EQ(RequestOutcome(false, -1), "not accepted, a status that is not a number");
    EXPECT_EQ(RequestOutcome(false, std::nullopt), "not accepted: no answer");
}

TEST(OneLineMessage, FoldsBlanksAndLineBreaks) {
    EXPECT_EQ(OneLineMessage(""), "");
    EXPECT_EQ(OneLineMessage("\r\n \t"), "");
    EXPECT_EQ(OneLineMessage("One.\r\n"), "One.");
    EXPECT_EQ(OneLineMessage("\tA  b\r\n\r\nc\x01 "), "A b c");
    EXPECT_EQ(OneLineMessage("Caf\xE9 ferm\xE9"), "Caf\xE9 ferm\xE9");  // ANSI bytes stay
}

TEST(ResolveLogFile, TakesAbsolutePathsAndJoinsRelativeOnesToTheProgramFolder) {
    const char kFolder[] = "C:\\pkg\\";
    const struct {
        const char* setting;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"C:\\logs\\setup.log", "C:\\logs\\setup.log"},
        {"d:/logs/setup.log", "d:/logs/setup.log"},
        {"\\\\server\\share\\setup.log", "\\\\server\\share\\setup.log"},
        {"//server/share/setup.log", "//server/share/setup.log"},
        {"setup.log", "C:\\pkg\\setup.log"},
        {"logs\\setup.log", "C:\\pkg\\logs\\setup.log"},
        {"..\\setup.log", "C:\\pkg\\..\\setup.log"},
        {"\\setup.log", ""},       // rooted on whatever drive is current
        {"/setup.log", ""},
        {"C:setup.log", ""},       // drive-relative
        {"C:", ""},
        {"1:\\setup.log", ""},     // no drive letter
        {"setup.log:stream", ""},  // a colon after the drive
        {"C:\\a\"b.log", ""},      // would break the quoting of the -df command
        {"C:\\a?.log", ""},
        {"C:\\a*.log", ""},
        {"C:\\a<b>.log", ""},
        {"C:\\a|b.log", ""},
        {"C:\\a\tb.log", ""},
        {"C:\\logs\\\xE9t\xE9.log", "C:\\logs\\\xE9t\xE9.log"},
        // Devices, whatever the form: no log rather than lines sent to a port or a console.
        {"NUL", ""},
        {"con", ""},
        {"PRN", ""},
        {"AUX", ""},
        {"COM1", ""},
        {"lpt1", ""},
        {"COM\xC2\xB9", ""},         // a superscript one (UTF-8) is a digit to the system
        {"NUL.txt", ""},
        {"nul .log", ""},
        {"logs\\LPT3.log", ""},
        {"C:\\logs\\com9.txt", ""},
        {"C:/logs/Aux", ""},
        {"\\\\server\\share\\NUL", ""},
        {"\\\\.\\pipe\\kestrova-log", ""},
        {"\\\\.\\COM1", ""},
        {"//./PhysicalDrive0", ""},
        {"\\\\.", ""},
        {"\\\\?\\C:\\logs\\setup.log", ""},
        // Names that only begin like a device are files.
        {"console.log", "C:\\pkg\\console.log"},
        {"COM10.log", "C:\\pkg\\COM10.log"},
        {"LPT0.log", "C:\\pkg\\LPT0.log"},
        {"nul-setup.log", "C:\\pkg\\nul-setup.log"},
        {"C:\\NUL\\setup.log", "C:\\NUL\\setup.log"},  // only the last part is taken as a device
        {"\\\\.server\\share\\setup.log", "\\\\.server\\share\\setup.log"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveLogFile(c.setting, kFolder), c.expected) << c.setting;
}

TEST(AddressForLog, KeepsSchemeAndHostAndDropsWhatMayCarryUserData) {
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"http://www.example.test/goodbye.html", "http://www.example.test"},
        {"http://events.example.test/log?ev=uninstall&id=5", "http://events.example.test"},
        {"http://host:8080", "http://host:8080"},
        {"https://user:secret@host.test:81/p?q#f", "https://host.test:81"},
        {"http://host.test?id=7", "http://host.test"},
        {"http://host.test#frag", "http://host.test"},
        {"HTTP://Host.Test\\x", "HTTP://Host.Test"},
        {"goodbye.html?ref=http://x.test/y", "goodbye.html"},  // a query holding an address is still a query
        {"C:\\Program Files\\SampleBar\\goodbye.html", "C:\\Program Files\\SampleBar\\goodbye.html"},
        {"d:/pages/bye.html?u=7", "d:/pages/bye.html"},
        {"page.html#top", "page.html"},
        {"", ""},
        // Without a scheme: the host alone, as the request or the shell would take it.
        {"events.example.test/log/child-7/u", "events.example.test"},
        {"events.example.test:8080/log?id=5", "events.example.test:8080"},
        {"www.example.test", "www.example.test"},
        {"user:secret@www.example.test/bye.html", "www.example.test"},
        {"//host.test/private/path", "//host.test"},
        {"\\\\server\\share\\alice\\bye.html", "\\\\server"},
        {"mailto:parent@example.test", "example.test"},
        {"www.example.test/r?to=http://x.test/y", "www.example.test"},
        // "://" further on makes no scheme of what stands before it.
        {"www.example.test/go://child-7/path", "www.example.test"},
        {"host.test\\private://x", "host.test"},
        {"///", "///"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressForLog(c.address), c.expected) << c.address;
}

}  // namespace
