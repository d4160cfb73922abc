// The install and uninstall log for support. Off unless the install's -log or
// toolbar.ini's [Settings] LogFile names a file: without it nothing here writes anything or
// asks the system anything (but that setting, when the context cannot be
// loaded). Each line is appended on its own (the file is opened, written and
// closed again, and others may read it meanwhile), so a crash loses nothing
// written before it. A log that cannot be written is passed over: no message,
// and every step goes on as it would without a log. The file is UTF-8 (no
// byte-order mark), so paths in any script read as they are.
//
// What is logged: paths, switches, registry key names, module names, exit
// codes, hosts and statuses. Never a password, a hint, a mail address, a
// stored value or a request body; addresses only as AddressForLog shows them.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "context.h"
#include "log_file.h"
#include "core/stat_record.h"
#include "process.h"
#include "win32/outcome.h"

// A line of the running job (argument 1 of its command line) to the context's log.
void LogStep(const SetupContext& context, std::string_view step, LogPieces detail, std::string_view outcome);
// An Outcome that its line in the log has told already: a caller tests it
// where the job depends on it, and may drop it where it does not.
struct LoggedOutcome : Outcome {
    LoggedOutcome(Outcome outcome) : Outcome(outcome) {}
};

// A line with "ok" or FailureText of the call's error; returns the outcome.
LoggedOutcome LogCall(const SetupContext& context, std::string_view step, LogPieces detail, Outcome outcome);
// A line with the exit code of a program run and waited for, or FailureText
// of why it did not run; returns `exit`.
ProgramExit LogExit(const SetupContext& context, std::string_view step, LogPieces detail, ProgramExit exit);
// A line that says which way a check went; returns `taken`.
bool LogChoice(const SetupContext& context, std::string_view step, LogPieces detail, bool taken,
               std::string_view whenTaken, std::string_view otherwise);
// A question asked of the user (named by its toolbar.ini key) and whether the
// answer was Yes; returns `yes`.
bool LogAnswer(const SetupContext& context, std::string_view question, bool yes);
// Whether the context asks for a log: for details that cost a system call to find out.
bool Logging(const SetupContext& context);

// The first line of a job: the program, its switches, the module key, the
// install folder and whose per-user settings it uses; then a line for each argument that names no switch of the job.
void LogStart(const SetupContext& context);
// A line in `logFile` for each of the job's unknown arguments ("" writes nothing).
void LogUnknownSwitches(const std::string& logFile, std::string_view job, const JobSwitches& switches);
// The last line of a job that loaded its context (the lines before it tell how far it went).
void LogEnd(const SetupContext& context);
// The line of a job whose context could not be loaded, to the log that
// `options` or toolbar.ini beside the program asks for: the program, its
// switches and why (WhyEnvironmentNotLoaded).
void LogUnloadedContext(const CommandLine& commandLine, const JobOptions& options = {});

// What is left of a folder after its tree deletion: "gone" or what stays.
// Asks the file system: call it only for a log that is asked for.
std::string FolderDeletionOutcome(const std::string& folder);
