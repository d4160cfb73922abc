#include "uninstall.h"

#include <windows.h>
#include <wininet.h>

#include "core/folder_guards.h"
#include "core/log_line.h"
#include "core/path_text.h"
#include "core/unfinished_work.h"
#include "files.h"
#include "http_client.h"
#include "message_box.h"
#include "modules.h"
#include "password/require_pass.h"
#include "process.h"
#include "registry.h"
#include "reporting.h"
#include "setup_log.h"
#include "system_records.h"
#include "tree_deletion.h"
#include "wide_text.h"

namespace {

void Warn(bool prompt, const std::string& text) {
    if (prompt) ShowMessage(text, "Setup", MB_OK | MB_ICONWARNING);
}

std::string UserValue(const std::string& path, const char* name) {
    return ReadRegistryText(HKEY_CURRENT_USER, path, name);
}

// The log names the host only: the body holds the statistics record, user data.
void PostUninstallEvent(const SetupContext& context, const ReportBudget& budget) {
    const std::string statKey = GetBaseKey(context) + "\\Stat";
    const std::string host = UserValue(statKey, "Host");
    std::optional<int> status;
    const bool accepted =
        PostToHost(context, BuildUninstallEvent(context), host, UserValue(statKey, "Path"), &status, &budget);
    LogStep(context, "uninstall event", {"POST to host ", host}, RequestOutcome(accepted, status));
}

void LogUninstallEvent(const SetupContext& context, const ReportBudget& budget) {
    const std::string logKey = GetBaseKey(context) + "\\LogEvents\\Uninstall";
    const std::string url = UserValue(logKey, "Url");
    if (url.empty()) return;
    std::optional<int> status;
    const bool fetched = RequestEventUrl(url, &status, &budget);
    LogStep(context, "event address", {"GET ", AddressForLog(url)}, RequestOutcome(fetched, status));
    if (fetched)
        LogCall(context, "event address", {"write Done"},
                WriteRegistryText(HKEY_CURRENT_USER, logKey, "Done", UtcDateStamp() + UtcTimeStamp()));
}

void OpenFarewellPage(const SetupContext& context, std::string page, const std::string& browser) {
    if (page.empty()) return;
    // The registry values may hold anything. No program path is longer than
    // MAX_PATH and no address longer than INTERNET_MAX_URL_LENGTH; the shell
    // is not handed longer ones (Wine's shell overflows its stack on them, and
    // the uninstall would die before deleting Cache).
    if (page.size() >= INTERNET_MAX_URL_LENGTH || browser.size() >= MAX_PATH)
        return LogStep(context, "farewell page", {AddressForLog(page)}, "not opened: the page or browser is too long");
    if (page.find_first_of("\\/") == std::string::npos) {
        // A bare file name is a page of the Cache folder; its copy outlives Cache.
        LogCall(context, "farewell page", {"copy ", InstallCacheFolder(context), page, " to ", context.installFolder},
                CopyFileReplacing(InstallCacheFolder(context) + page, context.installFolder + page));
        page = context.installFolder + page;
        if (page.size() >= MAX_PATH)
            return LogStep(context, "farewell page", {page}, "not opened: the path is too long");
    }
    if (!browser.empty())
        ShellOpen(nullptr, browser, page, SW_SHOWNORMAL);
    else
        ShellOpen(nullptr, page, "", SW_SHOWNORMAL);
    LogStep(context, "farewell page", {AddressForLog(page), browser.empty() ? "" : " with ", browser},
            browser.empty() ? "handed to the shell" : "handed to the browser program");
}

// A cookie that cannot be expired (an address the cookie store refuses) is
// left, and told; it keeps nothing of the toolbar active.
void ExpireToolbarCookies(const SetupContext& context, const std::string& homeUrl, UnfinishedWork& leftovers) {
    if (homeUrl.empty()) return;
    const std::string cookiePrefix = LowerAsciiLetters(context.moduleKey);
    for (const char* suffix : {"_id", "_visible"}) {
        const std::string name = cookiePrefix + suffix;
        if (!LogCall(context, "cookies", {"expire ", name, " of ", AddressForLog(homeUrl)},
                     ExpireCookie(AnsiBytes(homeUrl), AnsiBytes(name))))
            leftovers.push_back("the expiry of the cookie " + name);
    }
}

// Unregisters the FileList modules; adds to `unfinished` those whose
// regsvr32 could not even start (an exit code is the module's own answer,
// and, as ever, not looked at).
void UnregisterFileListModules(const SetupContext& context, UnfinishedWork& unfinished) {
    for (const std::string& name : context.config.ListKeys("FileList")) {
        // A name that leads out of Cache ("..\\", a path of its own, a device)
        // names no module the install put there: unregistering it would undo
        // someone else's registration.
        if (!IsNameWithinFolder(name) || context.config.Read("FileList", name) != "register") continue;
        const std::string module = InstallCacheFolder(context) + name;
        const int exitCode = UnregisterWithRegsvr32(module);
        LogStep(context, "unregister", {"regsvr32 -s -u ", module}, ExitCodeOutcome(exitCode));
        if (exitCode == -1) unfinished.push_back("the unregistration of " + module);
    }
}

// Registrations that stay active: the job keeps the entry, and with it what a
// rerun needs, and asks for that rerun.
void TellUnfinished(const SetupContext& context, bool prompt, const UnfinishedWork& unfinished) {
    LogStep(context, "unfinished", {std::to_string(unfinished.size()), " steps"}, "told: run the uninstall again");
    Warn(prompt, ComposeUnfinishedMessage("The uninstall could not finish these steps:", unfinished,
                                          "Run the uninstall again from the list of installed programs to finish it."));
}

// What the job could not do although nothing of the toolbar stays active: told
// once, with no rerun asked for, since a rerun would meet the same.
void TellLeftovers(const SetupContext& context, bool prompt, const UnfinishedWork& leftovers) {
    if (leftovers.empty()) return;
    LogStep(context, "left", {std::to_string(leftovers.size()), " steps"}, "told: nothing to run again");
    Warn(prompt, ComposeUnfinishedMessage("The toolbar is removed; these steps could not be done:", leftovers,
                                          "Nothing of the toolbar is active any more: running the uninstall again "
                                          "is not needed."));
}

// The main module unregistered in process. False when the job ends here: the
// module is there and refused, so a rerun may do better. A file that is gone
// (quarantined) has nothing to unregister, and one that never loads can never
// be unregistered: the job goes on and tells it.
bool UnregisterMainModule(const SetupContext& context, bool prompt, UnfinishedWork& leftovers) {
    const std::string name = MainValue(context, "DllName");
    const ModuleUnregistration unregistration = UnregisterModuleIfPresent(context.installFolder + name);
    switch (unregistration.result) {
        case Unregistration::Done:
            LogCall(context, "unregister main module", {context.installFolder, name}, Outcome());
            return true;
        case Unregistration::FileMissing:
            LogStep(context, "unregister main module", {context.installFolder, name},
                    "the file is missing: none to unregister");
            leftovers.push_back("the unregistration of the main module " + name + ", whose file is gone");
            return true;
        case Unregistration::CannotLoad:
            LogCall(context, "unregister main module", {context.installFolder, name, " (it cannot be loaded)"},
                    unregistration.outcome);
            leftovers.push_back("the unregistration of the main module " + name + ", which cannot be loaded");
            return true;
        case Unregistration::Refused: break;
    }
    LogCall(context, "unregister main module", {context.installFolder, name}, unregistration.outcome);
    Warn(prompt, "Cannot unregister " + name);
    return false;
}

// Hands the program folder to the next start: a copy of the program in the
// temporary folder, started once by RunOnce with -df. When either cannot be
// made, the system is asked to delete the folder's entries at its next start
// itself. When neither way works, the folder is named for deletion by hand in
// `leftovers` (after the message of a copy that failed): nothing of the toolbar
// is active any more, so it keeps no entry in the list.
void HandProgramFolderToNextStart(const SetupContext& context, bool prompt, UnfinishedWork& leftovers) {
    const std::string temporaryFolder = GetTempFolder();
    const std::string temporaryCopy = temporaryFolder + context.programFileName;
    const bool copied =
        !temporaryFolder.empty() &&
        LogCall(context, "temporary copy", {context.commandLine.Argument(0), " to ", temporaryCopy},
                CopyFileReplacing(context.commandLine.Argument(0), temporaryCopy));
    if (copied && WriteDeferredDeletion(context, temporaryCopy)) return;
    // The copy would never run: it goes too.
    if (copied)
        LogCall(context, "temporary copy", {"delete at the next start ", temporaryCopy},
                ScheduleDeletionAtNextStart(temporaryCopy));
    // The -df job's own guard, for the same folder.
    if (IsProgramFolderPath(context.programFolder) &&
        LogCall(context, "deferred deletion", {"entries of ", context.programFolder, " at the next start"},
                ScheduleFolderTreeDeletionAtNextStart(context.programFolder)))
        return;
    if (!copied) Warn(prompt, "Can not run uninstall process!");
    leftovers.push_back("the deletion of " + context.programFolder + " at the next start (delete that folder by hand)");
}

// The order keeps the toolbar removable at every instant: the entry in the
// list of installed programs, and the program it names, stay until every
// module is unregistered and every record of the toolbar is gone, and the
// program folder is handed to the next start only when nothing else is left.
// Killed anywhere, the entry's command finishes the job. Refused anywhere, the
// job goes on; only a registration that stays active keeps the entry for a
// rerun. Every other step (reports, cookies, deletions) that fails is told at
// the end without asking for a rerun, which would meet the same.
void Uninstall(const SetupContext& context, bool prompt) {
    const std::string baseKey = GetBaseKey(context);
    const std::string browser = UserValue(baseKey, "IE");
    if (!LogChoice(context, "password check", {}, RequirePassword(context), "accepted",
                   "not accepted (wrong, empty or cancelled): the job ends"))
        return;

    std::string page = HasSwitch(context, "-nopage") ? std::string() : MainValue(context, "UninstalledPage");
    const std::string userPage = UserValue(baseKey, "unpage");
    if (!userPage.empty()) page = userPage;

    // Started before the question, whatever the answer; a command the system
    // refused to start is told only if the uninstall goes on.
    const bool bundleUnregistered = UnregisterBundle(context);

    if (prompt) {
        const std::string question = MainValue(context, "UninstallPrompt");
        if (question.rfind("http://", 0) == 0) {
            ShellOpen(nullptr, question, "", SW_SHOWNORMAL);
            LogStep(context, "question", {"UninstallPrompt ", AddressForLog(question)},
                    "handed to the shell: the job ends");
            return;
        }
        if (!question.empty() &&
            !LogAnswer(context, "UninstallPrompt", ShowMessage(question, "Setup", MB_YESNO | MB_ICONQUESTION) == IDYES))
            return;
    }

    UnfinishedWork stillRegistered;  // keeps the entry for a rerun
    UnfinishedWork leftovers;        // told, nothing more
    if (!bundleUnregistered) stillRegistered.push_back("the unregistration of the bundle's modules");
    if (!UnregisterScannerModule(context, leftovers))
        stillRegistered.push_back(std::string("the unregistration of ") + kScannerFileName);
    UnregisterFileListModules(context, stillRegistered);
    const bool keepUserKey = HasSwitch(context, "-noregdel");
    if (!DeleteInstalledVersion(context) && keepUserKey)
        leftovers.push_back("the deletion of the value InsVer of HKEY_CURRENT_USER\\" + baseKey);

    {
        // The event and the event address together: kReportsBudgetMs at most.
        const ReportBudget reports(context);
        PostUninstallEvent(context, reports);
        LogUninstallEvent(context, reports);
    }
    ExpireToolbarCookies(context, UserValue(baseKey, "HomeUrl"), leftovers);

    if (!UnregisterMainModule(context, prompt, leftovers)) return;
    OpenFarewellPage(context, page, browser);
    if (!stillRegistered.empty()) {
        // What running the uninstall again needs stays: the user's settings
        // (where the cookies' site is kept), Cache with the modules and the
        // lists to unregister, and the entry that names the program.
        LogStep(context, "uninstall entry", {"kept with the program folder"}, "a registration is still active");
        stillRegistered.insert(stillRegistered.end(), leftovers.begin(), leftovers.end());
        return TellUnfinished(context, prompt, stillRegistered);
    }
    if (!keepUserKey && !DeleteUserBaseKey(context))
        leftovers.push_back("the deletion of the settings under HKEY_CURRENT_USER\\" + baseKey);
    // What cannot be deleted now goes with the program folder at the next start.
    DeleteFolderTree(InstallCacheFolder(context));
    if (Logging(context))
        LogStep(context, "Cache folder", {"delete ", InstallCacheFolder(context)},
                FolderDeletionOutcome(InstallCacheFolder(context)));

    HandProgramFolderToNextStart(context, prompt, leftovers);
    if (!DeleteUninstallEntry(context))
        leftovers.push_back(
            "the deletion of the toolbar's entry in the list of installed programs (the list offers to remove it)");
    TellLeftovers(context, prompt, leftovers);
}

}  // namespace

void UninstallToolbar(const CommandLine& commandLine) {
    const bool prompt = HasSwitch(commandLine, "-prompt");
    const std::optional<SetupContext> context = LoadEnvironment(commandLine);
    if (!context) {
        LogUnloadedContext(commandLine);
        Warn(prompt, "Cannot start uninstallation process!");
        return;
    }
    LogStart(*context);
    // The supervisor password is the point of the uninstall: nobody answers it unattended.
    if (HasSwitch(*context, "-silent"))
        LogStep(*context, "silent", {"-silent"}, "ignored: the uninstall always asks for the supervisor password");
    Uninstall(*context, prompt);
    ReleaseEnvironment(*context);
    LogEnd(*context);
}
