// One run of the setup stub: the switches it was given, and how it speaks.
// On the clean path it shows nothing of its own; a failure is a warning box
// (none with -silent) and a line in the -log file, and the run ends with its
// own exit code, clear of the install's (0, 10 to 16).
#pragma once
#include <string>
#include <string_view>

#include "win32/outcome.h"

// The stub's own exit codes; any other code is the install's.
enum StubExit : int {
    kSetupFileDamaged = 20,    // no archive, a cut file or a digest that does not match: nothing extracted
    kFilesNotExtracted = 21,   // the private folder or a file in it could not be made, or cabinet.dll failed
    kInstallNotStarted = 22,   // the extracted uninstall.exe could not be started or waited for
};

struct StubRun {
    std::string setupFile;    // this program's full path, UTF-8
    std::string setupFolder;  // its folder, with "\" at the end
    bool silent = false;
    std::string logFile;      // full path; "" for no log
};

// The run's command line: -silent and -log "<file>" (a relative path is
// relative to the setup file's folder); any other argument is logged and passed over.
StubRun ReadStubRun();

// A line of the log (job "setup file"); nothing without -log.
void LogStubStep(const StubRun& run, std::string_view step, std::string_view detail, std::string_view outcome);
// A failure: its line in the log, and unless -silent the warning `message`.
void TellFailure(const StubRun& run, std::string_view step, std::string_view detail, std::string_view outcome,
                 const std::string& message);
// "failed: error <code>: <the system's text>".
std::string StubFailureText(Outcome outcome);
