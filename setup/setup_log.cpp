#include "setup_log.h"

#include <windows.h>

#include "core/log_line.h"
#include "files.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// Arguments 1..n, blank-separated.
std::string Switches(const CommandLine& commandLine) {
    std::string text;
    // {"setup.exe", "-uninstall", "-prompt"} gives "-uninstall -prompt"; the program's name alone,
    // or no argument at all, gives "".
    for (size_t k = 1; k < commandLine.arguments.size(); ++k) text += (k > 1 ? " " : "") + commandLine.arguments[k];
    return text;
}

}  // namespace

void LogStep(const SetupContext& context, std::string_view step, LogPieces detail, std::string_view outcome) {
    AppendLogLine(context.logFile, context.commandLine.Argument(1), step, detail, outcome);
}

LoggedOutcome LogCall(const SetupContext& context, std::string_view step, LogPieces detail, Outcome outcome) {
    // The wrapped call ran when the argument was evaluated, so it happens with or without a log;
    // the check only spares the wording.
    if (Logging(context)) LogStep(context, step, detail, outcome ? std::string("ok") : FailureText(outcome.Error()));
    return outcome;
}

ProgramExit LogExit(const SetupContext& context, std::string_view step, LogPieces detail, ProgramExit exit) {
    // A nonzero exit code is still a program that ran: FailureText is for one that did not, when
    // the code means nothing.
    if (Logging(context)) LogStep(context, step, detail, exit.ran ? ExitCodeOutcome(exit.code) : FailureText(exit.ran.Error()));
    return exit;
}

bool LogChoice(const SetupContext& context, std::string_view step, LogPieces detail, bool taken,
               std::string_view whenTaken, std::string_view otherwise) {
    LogStep(context, step, detail, taken ? whenTaken : otherwise);
    return taken;
}

bool LogAnswer(const SetupContext& context, std::string_view question, bool yes) {
    return LogChoice(context, "question", {question}, yes, "answered Yes", "not answered Yes: the job ends");
}

bool Logging(const SetupContext& context) { return !context.logFile.empty(); }

namespace {

// Whose per-user settings the job uses, and why.
std::string DescribeUserSettings(const SetupContext& context) {
    const DeskUser& desk = context.deskUser;
    switch (desk.kind) {
        case DeskUserKind::ThisProgramsUser: return "HKCU: the desk's user runs this program";
        case DeskUserKind::AnotherUser:
            return context.userHive ? UserRootName(context) + ": the desk's user, not this program's"
                                    : "HKCU: the desk user's hive cannot be opened, " +
                                          FailureText(context.userHiveOpened.Error());
        case DeskUserKind::NoDesktopShell: return "HKCU: no desktop shell in this session";
        case DeskUserKind::LocalSystem: return "HKCU: running as SYSTEM (a deployment)";
        case DeskUserKind::Untold: break;
    }
    return "HKCU: the desktop shell's user is unknown";
}

}  // namespace

void LogStart(const SetupContext& context) {
    if (!Logging(context)) return;
    LogStep(context, "start",
            {context.commandLine.Argument(0), " ", Switches(context.commandLine), "; module key ", context.moduleKey,
             ", install folder ", context.installFolder, "; user settings ", DescribeUserSettings(context)},
            "settings loaded from " + context.config.path);
    LogUnknownSwitches(context.logFile, context.commandLine.Argument(1), context.switches);
}

void LogUnknownSwitches(const std::string& logFile, std::string_view job, const JobSwitches& switches) {
    for (const std::string& argument : switches.unknown)
        AppendLogLine(logFile, job, "switch", {argument}, "unknown to this job: passed over");
}

void LogEnd(const SetupContext& context) { LogStep(context, "end", {}, "job over"); }

void LogUnloadedContext(const CommandLine& commandLine, const JobOptions& options) {
    AppendLogLine(ReadLogFileSetting(commandLine, options), commandLine.Argument(1), "start",
                  {commandLine.Argument(0), " ", Switches(commandLine), "; ",
                   WhyEnvironmentNotLoaded(commandLine, options)},
                  "failed: the package cannot be read");
}

std::string FolderDeletionOutcome(const std::string& folder) {
    return IsFolder(folder) ? "the folder stays: it still holds read-only files, dot-folders, links or files in use"
                            : "gone";
}
