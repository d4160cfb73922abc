// Reading the setup program's log ([Settings] LogFile, or -log of an install)
// in tests: its lines split at their separators, and lines a log must hold.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace harness {

// One line of the log, split at its separators.
struct LogLine {
    std::string time, job, step, detail, outcome;
    std::string ToString() const { return time + " | " + job + " | " + step + " | " + detail + " | " + outcome; }
};

// The lines of the log file; every line must be whole and well-formed (a test failure otherwise).
std::vector<LogLine> ReadLog(const std::string& path);

std::string Printed(const std::vector<LogLine>& lines);

// A line the log must hold: job and step exactly, the detail and the outcome
// as given ("" matches anything).
struct Expected {
    const char* job;
    const char* step;
    std::string detail;
    std::string outcome;
    bool Matches(const LogLine& line) const {
        return line.job == job && line.step == step && (detail.empty() || line.detail == detail) &&
               (outcome.empty() || line.outcome == outcome);
    }
    std::string ToString() const { return std::string(job) + " | " + step + " | " + detail + " | " + outcome; }
};

// Each expected line appears, in this order (other lines may stand between).
void ExpectInOrder(const std::vector<LogLine>& lines, const std::vector<Expected>& expected);

// "failed: error <code>: <the system's text>" as the system words it.
std::string SystemFailure(DWORD code, const std::string& codeText);

}  // namespace harness
