// What one run of the setup program works with: its command line and, for the
// install and the uninstall, the setup context loaded once from the command
// line, toolbar.ini beside the program and the registry, then constant and
// passed by reference to every step. Its texts are UTF-8 (wide_text.h).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "config_file.h"
#include "core/job_switches.h"
#include "desktop_shell.h"
#include "win32/handles.h"

struct CommandLine {
    // Argument 0 is the running program's full path; 1..n come from the command line.
    std::vector<std::string> arguments;

    // Argument `index`, or "" when there is none.
    std::string Argument(size_t index) const;
};

// The running program's command line, split as the system's runtime splits it.
CommandLine ReadCommandLine();

// How a job speaks to the person at the machine (job_run.h).
enum class Speech {
    Shown,       // message boxes: a warning waits for OK, a question for the answer
    LoggedOnly,  // the uninstall without -prompt: messages go to the log alone, and no
                 // question is asked; the password dialog and the pages still show
    Unattended,  // the install's -silent: no window of any kind; messages go to the log and
                 // questions take the answer of the person who started the install
};

// What a job's command line asks beyond toolbar.ini, read once: how it
// speaks, and its switches. A -log is read as [Settings] LogFile is, in its
// place; without one LogFile is in charge.
struct JobOptions {
    Speech speech = Speech::Shown;
    JobSwitches switches;
};

struct SetupContext {
    CommandLine commandLine;
    JobSwitches switches;         // the job's switches, read once (JobOptions)
    std::string programFolder;    // where the running program lies, with a backslash
    std::string programFileName;
    ConfigFile config;            // toolbar.ini in the program folder
    std::string moduleKey;        // [Main] ModuleKey: one plain name (WhyNotPlainName)
    std::string barName;          // [Main] BarName
    std::string installFolder;    // Program Files + module key, with a backslash
    std::string commonFilesFolder;  // as the system stores it, or the program folder
    std::string toolbarClassId;   // "{...}", derived from the module key
    std::string logFile;          // -log or [Settings] LogFile resolved (see ResolveLogFile); "" asks for no log
    // The toolbar's per-user settings belong to the user at the desk: their
    // hive when another user runs this program (a parent's password typed in
    // a child's session), HKEY_CURRENT_USER otherwise.
    DeskUser deskUser;            // as found when the job started
    UniqueRegKey userHive;        // HKEY_USERS\<desk user's SID>, opened once; empty for HKEY_CURRENT_USER
    Outcome userHiveOpened;       // why userHive is empty for another user at the desk (the log tells it)
    HKEY userRoot = HKEY_CURRENT_USER;  // the root of every per-user value: userHive, or HKEY_CURRENT_USER
};

// Loads the context; nullopt when toolbar.ini names no module key or bar
// name, when the module key, the main module (DllName, when given) or a
// FileList key is not one plain name (WhyNotPlainName: the module key names a
// folder under Program Files whose Cache the uninstall deletes, the others
// files in it), or when the module key leaves a path the toolbar needs in
// the install folder beyond MAX_PATH.
// `deskUser` chooses the per-user settings' root (FindDeskUser; tests name one).
std::optional<SetupContext> LoadEnvironment(const CommandLine& commandLine, const JobOptions& options = {},
                                            const DeskUser& deskUser = {});
// Why LoadEnvironment gives nullopt, naming the key, its value and the
// reason; "" when it loads.
std::string WhyEnvironmentNotLoaded(const CommandLine& commandLine, const JobOptions& options = {});
// The log file that `options` or else toolbar.ini beside the program asks
// for; "" for none. Read by LoadEnvironment, and on its own when the context
// cannot be loaded.
std::string ReadLogFileSetting(const CommandLine& commandLine, const JobOptions& options = {});
// A value of toolbar.ini's [Main] section.
std::string MainValue(const SetupContext& context, const char* key, const char* fallback = "");

// "Software\" + module key, under the per-user root and HKEY_LOCAL_MACHINE.
std::string GetBaseKey(const SetupContext& context);
// The per-user root's name: "HKCU" or "HKU\<SID>" for the log, and with
// `inFull` "HKEY_CURRENT_USER" or "HKEY_USERS\<SID>" for messages.
std::string UserRootName(const SetupContext& context, bool inFull = false);
// The install folder's Cache, with a backslash.
std::string InstallCacheFolder(const SetupContext& context);
// The program folder's Cache (the package's, or the installed copy's), with a backslash.
std::string ProgramCacheFolder(const SetupContext& context);
// The shared scanner module's file name, in the package's Cache and in the scanner folder.
inline constexpr char kScannerFileName[] = "tivra.dll";
// Common Files\scanner\, where the shared scanner module is installed.
std::string ScannerFolder(const SetupContext& context);
// The pass phrase of the stored values: the module key with a..z raised to
// A..Z, in the bytes of the ANSI code page.
std::string StoredValuePassPhrase(const SetupContext& context);

// Program Files (the machine's ProgramFilesDir when it is a plain string, else
// `programFolder`) + module key + "\", read now.
std::string GetInstallFolder(const std::string& programFolder, const std::string& moduleKey);
// The machine's CommonFilesDir as stored when it is a plain string, else `programFolder`; read now.
std::string GetCommonFilesFolder(const std::string& programFolder);
