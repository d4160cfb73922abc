/*
 * Splits a log into fields and checks them against expected lines, reporting through gtest's
 * non-fatal failures so that a test runs on. What ReadLog returns feeds ExpectInOrder, which
 * prints the whole log through Printed when a line is missing. SystemFailure stands apart and
 * words a Windows error code.
 */
#include "log_reader.h"

#include <gtest/gtest.h>

#include <regex>

#include "harness.h"

namespace harness {

// The lines of the log file; every line must be whole and well-formed.
std::vector<LogLine> ReadLog(const std::string& path) {
    std::vector<LogLine> lines;
    const std::string text = ReadFileBytes(path).value_or("");
    // A file that can't be read counts as empty, giving no lines and no failure here.
    EXPECT_TRUE(text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)) << text;
    // Only the detail may hold a bar: in "a | b | c | d" after the job, step is "a", detail "b |
    // c", outcome "d".
    const std::regex layout(
        R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) \| (-install|-uninstall|-df) \| ([^|]*) \| (.*) \| ([^|]*))");
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        std::smatch parts;
        if (std::regex_match(line, parts, layout))
            lines.push_back({parts[1], parts[2], parts[3], parts[4], parts[5]});
        else
            ADD_FAILURE() << "not a log line: " << line;
        // After an unterminated last line this passes the text's size, which ends the loop.
        start = end + 2;
    }
    return lines;
}

std::string Printed(const std::vector<LogLine>& lines) {
    std::string text;
    for (const LogLine& line : lines) text += "\n  " + line.ToString();
    return text;
}

// Each expected line appears, in this order (other lines may stand between).
void ExpectInOrder(const std::vector<LogLine>& lines, const std::vector<Expected>& expected) {
    size_t next = 0;
    for (const Expected& want : expected) {
        while (next < lines.size() && !want.Matches(lines[next])) ++next;
        if (next == lines.size()) {
            ADD_FAILURE() << "missing, or out of order: " << want.ToString() << "\nlog:" << Printed(lines);
            return;
        }
        // A matched line is used up, so two equal expectations need two lines.
        ++next;
    }
}

// "failed: error <code>: <the system's text>" as the system words it.
std::string SystemFailure(DWORD code, const std::string& codeText) {
    char buffer[1024] = {};
    // No insert arguments are passed, so placeholders must stay unexpanded. On failure the length
    // is 0 and only the code is reported.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                  buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return "failed: error " + codeText + (text.empty() ? "" : ": " + text);
}

}  // namespace harness
