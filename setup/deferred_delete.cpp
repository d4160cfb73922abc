#include "deferred_delete.h"

#include <windows.h>

#include <cstring>

#include "core/command_line.h"
#include "core/folder_guards.h"
#include "core/log_line.h"
#include "core/path_text.h"
#include "files.h"
#include "next_start_deletion.h"
#include "run_lock.h"
#include "setup_log.h"
#include "system_records.h"
#include "tree_deletion.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// Wide paths of at most MAX_PATH characters: the system's new name for the copy
// takes no longer folder (GetTempFileNameW).
using WidePath = WCHAR[MAX_PATH];

// Whether the folder of `path` (up to its last backslash) resolves to the same
// place as `folder`, as the system resolves both (short names and links). False
// when either cannot be opened.
bool LiesDirectlyIn(const WCHAR* path, const WCHAR* folder) {
    WidePath resolved[2] = {};
    const WCHAR* paths[2] = {path, folder};
    for (int k = 0; k < 2; ++k) {
        // The folder without its trailing backslash, which would lead through
        // a link; but a drive's root keeps it ("C:" names the drive's current folder).
        WidePath name = {};
        int end = -1;
        for (int c = 0; c < MAX_PATH && paths[k][c]; ++c)
            if (paths[k][c] == L'\\') end = c;
        if (end <= 0) return false;
        if (end == 2 && paths[k][1] == L':') end = 3;
        for (int c = 0; c < end; ++c) name[c] = paths[k][c];
        UniqueFileHandle opened(CreateFileW(name, FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        const DWORD length =
            opened ? GetFinalPathNameByHandleW(opened.get(), resolved[k], MAX_PATH, FILE_NAME_NORMALIZED) : 0;
        if (length == 0 || length >= MAX_PATH) return false;
    }
    for (int c = 0; c < MAX_PATH; ++c) {
        if (resolved[0][c] != resolved[1][c]) return false;
        if (resolved[0][c] == L'\0') return true;
    }
    return false;
}

// The copy of the program that the uninstall left in the user's temporary
// folder to run this job has its own file deleted at the next start: it
// cannot delete itself while it runs. Only a program that lies in the
// temporary folder itself does so, never one anywhere else (the installed
// program run by hand with -df, or a package's), and only with the rights to
// ask the next start for it (administrators'). It first takes its file out of
// the way under a new name: a later uninstall puts its own copy under the
// program's name before that start, for a deferred deletion of its own that
// must find it there. Returns what the log says of it.
std::string RemoveTemporaryCopyAtNextStart() {
    WidePath program = {};
    WidePath temporaryFolder = {};
    const DWORD programLength = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const DWORD folderLength = GetTempPathW(MAX_PATH, temporaryFolder);
    if (programLength == 0 || programLength >= MAX_PATH || folderLength == 0 || folderLength >= MAX_PATH)
        return "stays: the program's or the temporary folder's path is unknown";
    if (!LiesDirectlyIn(program, temporaryFolder)) return "stays: not a copy in the temporary folder";

    WidePath moved = {};
    if (GetTempFileNameW(temporaryFolder, L"kdf", 0, moved) == 0)
        return "stays: no new name: " + FailureText(GetLastError());
    if (!MoveFileExW(program, moved, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(moved);
        return "stays: not renamed: " + FailureText(error);
    }
    if (!MoveFileExW(moved, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        const DWORD error = GetLastError();
        MoveFileExW(moved, program, 0);  // back under its name, as it was
        return "stays: the next start cannot be asked to delete it: " + FailureText(error);
    }
    return "renamed to " + Utf8(moved) + ", deleted at the next start";
}

// `folder` as the system resolves it: its "\\?\" or "\\.\" prefix taken off,
// then "." and ".." parts, trailing dots and blanks and "/" resolved
// (GetFullPathNameW). "" when the system cannot within MAX_PATH (the folders
// the uninstall hands over fit), and for a prefixed path that is not
// resolved already: the system takes that one as written, so it names
// another place than its resolution.
std::string ResolvedFolder(const std::string& folder) {
    bool prefixed = false;
    const WideText path(WithoutNamespacePrefix(folder, prefixed));
    WidePath resolved = {};
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, resolved, nullptr);
    if (length == 0 || length >= MAX_PATH) return {};
    if (prefixed && (length != path.size() || memcmp(resolved, path.c_str(), length * sizeof(WCHAR)) != 0)) return {};
    return Utf8(std::wstring_view(resolved, length));
}

// How long the -df job waits for an install or uninstall of its folder that runs.
constexpr unsigned long kSetupWaitMs = 60000;

// The lock of `folder` for its deletion (run_lock.h): taken at once, or once
// the install or uninstall that holds it has ended, and then only while no
// entry of the list of installed programs names the folder: an install that
// ran meanwhile keeps it. Empty, after its line in `logFile`, when the folder stays.
UniqueFileHandle LockForDeletion(const std::string& folder, const std::string& logFile) {
    FolderLock lock = LockInstallFolder(folder, 0);
    const auto log = [&](std::string_view outcome) { AppendLogLine(logFile, "-df", "run lock", {lock.why}, outcome); };
    if (lock.state == LockState::Taken) {
        log("taken by a setup of the folder: waiting for its end, 60 s at most");
        lock = LockInstallFolder(folder, kSetupWaitMs);
        if (lock.state == LockState::Held) {
            const std::string listed = ListedLocationOf(folder);
            if (!listed.empty()) {
                log("held; the list of installed programs names the folder (InstallLocation " + listed + "): it stays");
                return {};
            }
        }
    }
    switch (lock.state) {
        case LockState::Held: log("held"); return std::move(lock.file);
        case LockState::Taken: log("still taken after 60 s: the folder stays"); break;
        case LockState::Unavailable: log("cannot be made: the folder stays"); break;
    }
    return {};
}

// The guard of the -df job, for the text it is given and for the folder the
// system resolves it to: both lie in a program folder.
bool IsProgramFolderAsResolved(const std::string& folder, const std::string& resolved) {
    return IsProgramFolderPath(folder) && !resolved.empty() && IsProgramFolderPath(resolved);
}

}  // namespace

bool DeferredDeletionAccepts(const std::string& folder) {
    const std::string resolved = ResolvedFolder(folder);
    return IsProgramFolderAsResolved(folder, resolved) && IsDeletableFolder(resolved);
}

void RunDeferredDelete(const CommandLine& commandLine) {
    const std::string folder = commandLine.Argument(2);
    const JobSwitches switches = ReadJobSwitches(Job::DeleteFolder, commandLine.arguments);
    // The uninstall that wrote the deferred-deletion entry passed on its log
    // file after the folder; the -df job has no toolbar.ini of its own.
    const std::string logFile = ResolveLogFile(switches.log, FolderPart(commandLine.Argument(0)));
    LogUnknownSwitches(logFile, "-df", switches);
    const auto log = [&](const std::string& detail, const std::string& outcome) {
        AppendLogLine(logFile, "-df", "delete folder", {detail}, outcome);
    };
    // The guards read the folder the deletion works on: the one the system resolves.
    const std::string resolved = ResolvedFolder(folder);
    if (IsProgramFolderAsResolved(folder, resolved)) {
        // No install or uninstall of the folder runs while it is deleted.
        const UniqueFileHandle lock = LockForDeletion(resolved, logFile);
        if (!lock) return;
        log(resolved, "starting");
        DeleteFolderTree(resolved);
        if (!logFile.empty()) log(resolved, FolderDeletionOutcome(resolved));
        AppendLogLine(logFile, "-df", "temporary copy", {commandLine.Argument(0)}, RemoveTemporaryCopyAtNextStart());
    } else {
        log(folder, "refused: not a path in a program folder");
        TellWithoutContext(commandLine, logFile, switches.prompt ? Speech::Shown : Speech::LoggedOnly,
                           "Cannot delete the requested files!", "Uninstall", true);
    }
}

namespace {

// The system's own deletion at the next start, for a folder that only
// administrators can change: it runs at boot, whoever logs on first, with no
// prompt. Whether every entry of the folder was handed to it.
bool HandToSystemAtNextStart(const SetupContext& context) {
    const std::string& folder = context.programFolder;
    if (const char* why = WhyOthersCanChangeFolder(folder)) {
        LogStep(context, "deferred deletion", {folder},
                std::string("not handed to the system's deletion at the next start: the folder ") + why);
        return false;
    }
    return LogCall(context, "deferred deletion", {"entries of ", folder, " at the next start"},
                   ScheduleFolderTreeDeletionAtNextStart(folder))
        .Succeeded();
}

// The -df job at the next start: a copy of the program in the temporary
// folder, which RunOnce starts with the folder. RunOnce runs only when an
// administrator logs on, and asks for consent to start it. Whether the entry
// was written.
bool HandToDeferredDeleteJob(JobRun& job) {
    const SetupContext& context = job.context;
    if (!DeferredDeletionAccepts(context.programFolder)) {
        LogStep(context, "deferred deletion", {context.programFolder}, "refused by -df");
        return false;
    }
    const std::string temporaryFolder = GetTempFolder();
    const std::string temporaryCopy = temporaryFolder + context.programFileName;
    // The -df job loads no context: it learns where to log from its command
    // line, which RunOnce keeps within its limit by leaving the log out first.
    const std::string command = DeferredDeleteCommandWithin(temporaryCopy, context.programFolder, context.logFile,
                                                            kRunOnceCommandLimit);
    if (temporaryFolder.empty()) {
        LogStep(context, "temporary copy", {context.commandLine.Argument(0)}, "not made: no temporary folder");
    } else if (command.empty()) {
        LogStep(context, "deferred deletion", {temporaryCopy, " -df ", context.programFolder},
                "not written: the command is longer than RunOnce runs (" + std::to_string(kRunOnceCommandLimit) +
                    " characters)");
        return false;
    }
    const bool copied =
        !temporaryFolder.empty() &&
        LogCall(context, "temporary copy", {context.commandLine.Argument(0), " to ", temporaryCopy},
                CopyFileReplacing(context.commandLine.Argument(0), temporaryCopy));
    if (copied && WriteDeferredDeletion(context, command)) return true;
    // The copy would never run: it goes too.
    if (copied)
        LogCall(context, "temporary copy", {"delete at the next start ", temporaryCopy},
                ScheduleDeletionAtNextStart(temporaryCopy));
    else
        Warn(job, "Can not run uninstall process!");
    return false;
}

}  // namespace

void HandProgramFolderToNextStart(JobRun& job) {
    // The uninstall runs only as the installed copy: the program folder is the toolbar's own.
    if (HandToSystemAtNextStart(job.context) || HandToDeferredDeleteJob(job)) return;
    job.leftovers.push_back("the deletion of " + job.context.programFolder +
                            " at the next start (delete that folder by hand)");
}
