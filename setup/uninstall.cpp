#include "uninstall.h"

#include <windows.h>
#include <wininet.h>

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

void ExpireToolbarCookies(const SetupContext& context, const std::string& homeUrl, UnfinishedWork& unfinished) {
    if (homeUrl.empty()) return;
    const std::string cookiePrefix = LowerAsciiLetters(context.moduleKey);
    for (const char* suffix : {"_id", "_visible"}) {
        const std::string name = cookiePrefix + suffix;
        if (!LogCall(context, "cookies", {"expire ", name, " of ", AddressForLog(homeUrl)},
                     ExpireCookie(AnsiBytes(homeUrl), AnsiBytes(name))))
            unfinished.push_back("the expiry of the cookie " + name);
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

void TellUnfinished(const SetupContext& context, bool prompt, const UnfinishedWork& unfinished) {
    LogStep(context, "unfinished", {std::to_string(unfinished.size()), " steps"}, "told: run the uninstall again");
    Warn(prompt, ComposeUnfinishedMessage("The uninstall could not finish these steps:", unfinished,
                                          "Run the uninstall again from the list of installed programs to finish it."));
}

// The order keeps the toolbar removable at every instant: the entry in the
// list of installed programs, and the program it names, stay until every
// module is unregistered and every record of the toolbar is gone, and the
// program folder is handed to the next start only when nothing else is left.
// Killed anywhere, the entry's command finishes the job; refused anywhere,
// the job goes on and tells at its end what is left.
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

    UnfinishedWork unfinished;
    if (!bundleUnregistered) unfinished.push_back("the unregistration of the bundle's modules");
    if (!UnregisterScannerModule(context)) unfinished.push_back(std::string("the unregistration of ") + kScannerFileName);
    UnregisterFileListModules(context, unfinished);
    const bool keepUserKey = HasSwitch(context, "-noregdel");
    if (!DeleteInstalledVersion(context) && keepUserKey)
        unfinished.push_back("the value InsVer of HKEY_CURRENT_USER\\" + baseKey);

    {
        // The event and the event address together: kReportsBudgetMs at most.
        const ReportBudget reports(context);
        PostUninstallEvent(context, reports);
        LogUninstallEvent(context, reports);
    }
    ExpireToolbarCookies(context, UserValue(baseKey, "HomeUrl"), unfinished);

    const std::string mainModuleName = MainValue(context, "DllName");
    if (!LogCall(context, "unregister main module", {context.installFolder, mainModuleName},
                 UnregisterModule(context.installFolder + mainModuleName))) {
        Warn(prompt, "Cannot unregister " + mainModuleName);
        return;
    }
    OpenFarewellPage(context, page, browser);
    // With anything left, the user's key stays too: a rerun reads it.
    if (unfinished.empty() && !keepUserKey && !DeleteUserBaseKey(context))
        unfinished.push_back("the settings under HKEY_CURRENT_USER\\" + baseKey);
    if (!unfinished.empty()) {
        // What running the uninstall again needs stays: the user's settings
        // (where the cookies' site is kept), Cache with the modules and the
        // lists to unregister, and the entry that names the program.
        LogStep(context, "uninstall entry", {"kept with the program folder"}, "something is left to finish");
        return TellUnfinished(context, prompt, unfinished);
    }
    DeleteFolderTree(InstallCacheFolder(context));
    if (Logging(context))
        LogStep(context, "Cache folder", {"delete ", InstallCacheFolder(context)},
                FolderDeletionOutcome(InstallCacheFolder(context)));

    const std::string temporaryFolder = GetTempFolder();
    const std::string temporaryCopy = temporaryFolder + context.programFileName;
    if (temporaryFolder.empty() ||
        !LogCall(context, "temporary copy", {context.commandLine.Argument(0), " to ", temporaryCopy},
                 CopyFileReplacing(context.commandLine.Argument(0), temporaryCopy))) {
        Warn(prompt, "Can not run uninstall process!");
        return;
    }
    if (!WriteDeferredDeletion(context, temporaryCopy))
        return TellUnfinished(context, prompt,
                              {"the deletion of " + context.programFolder +
                               " at the next start (delete that folder by hand if running the uninstall again "
                               "does not remove it)"});
    if (!DeleteUninstallEntry(context))
        TellUnfinished(context, prompt,
                       {"the toolbar's entry in the list of installed programs (the list offers to remove it)"});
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
