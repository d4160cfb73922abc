#include "uninstall.h"

#include <windows.h>
#include <wininet.h>

#include "core/log_line.h"
#include "core/path_text.h"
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

namespace {

void Warn(bool prompt, const std::string& text) {
    if (prompt) ShowMessage(text, "Setup", MB_OK | MB_ICONWARNING);
}

std::string UserValue(const std::string& path, const char* name) {
    return ReadRegistryText(HKEY_CURRENT_USER, path, name);
}

// The log names the host only: the body holds the statistics record, user data.
void PostUninstallEvent(const SetupContext& context) {
    const std::string statKey = GetBaseKey(context) + "\\Stat";
    const std::string host = UserValue(statKey, "Host");
    std::optional<int> status;
    const bool accepted = PostToHost(context, BuildUninstallEvent(context), host, UserValue(statKey, "Path"), &status);
    LogStep(context, "uninstall event", {"POST to host ", host}, RequestOutcome(accepted, status));
}

void LogUninstallEvent(const SetupContext& context) {
    const std::string logKey = GetBaseKey(context) + "\\LogEvents\\Uninstall";
    const std::string url = UserValue(logKey, "Url");
    if (url.empty()) return;
    std::optional<int> status;
    const bool fetched = RequestEventUrl(url, &status);
    LogStep(context, "event address", {"GET ", AddressForLog(url)}, RequestOutcome(fetched, status));
    if (fetched)
        LogCall(context, "event address", {"write Done"},
                Checked(WriteRegistryText(HKEY_CURRENT_USER, logKey, "Done", UtcDateStamp() + UtcTimeStamp())));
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
                Checked(CopyFileReplacing(InstallCacheFolder(context) + page, context.installFolder + page)));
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

void Uninstall(const SetupContext& context, bool prompt) {
    const std::string baseKey = GetBaseKey(context);
    const std::string browser = UserValue(baseKey, "IE");
    if (!LogChoice(context, "password check", {}, RequirePassword(context), "accepted",
                   "not accepted (wrong, empty or cancelled): the job ends"))
        return;

    std::string page = HasSwitch(context, "-nopage") ? std::string() : MainValue(context, "UninstalledPage");
    const std::string userPage = UserValue(baseKey, "unpage");
    if (!userPage.empty()) page = userPage;

    UnregisterBundle(context);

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

    UnregisterScannerModule(context);
    for (const std::string& name : context.config.ListKeys("FileList")) {
        // A name that leads out of Cache ("..\\", a path of its own, a device)
        // names no module the install put there: unregistering it would undo
        // someone else's registration.
        if (IsNameWithinFolder(name) && context.config.Read("FileList", name) == "register")
            LogStep(context, "unregister", {"regsvr32 -s -u ", InstallCacheFolder(context), name},
                    ExitCodeOutcome(UnregisterWithRegsvr32(InstallCacheFolder(context) + name)));
    }
    // An entry left behind would name a program that the next start deletes:
    // stopping here keeps the toolbar whole enough to be uninstalled again.
    if (!DeleteUninstallEntry(context)) {
        Warn(prompt, "Can not run uninstall process!");
        return;
    }

    const std::string temporaryFolder = GetTempFolder();
    const std::string temporaryCopy = temporaryFolder + context.programFileName;
    if (temporaryFolder.empty() ||
        !LogCall(context, "temporary copy", {context.commandLine.Argument(0), " to ", temporaryCopy},
                 Checked(CopyFileReplacing(context.commandLine.Argument(0), temporaryCopy)))) {
        Warn(prompt, "Can not run uninstall process!");
        return;
    }
    // Without it the program folder would never go: nothing further is undone.
    if (!WriteDeferredDeletion(context, temporaryCopy)) {
        Warn(prompt, "Can not run uninstall process!");
        return;
    }
    // From here on nothing depends on a write: InsVer, Done and the user's key
    // are read by no later step, so a failed one goes on.
    DeleteInstalledVersion(context);

    const ReportBudget reports(context);  // the event and the event address together: kReportsBudgetMs at most
    PostUninstallEvent(context);
    LogUninstallEvent(context);

    const std::string homeUrl = UserValue(baseKey, "HomeUrl");
    if (!homeUrl.empty()) {
        const std::string cookiePrefix = LowerAsciiLetters(context.moduleKey);
        ExpireCookie(homeUrl, cookiePrefix + "_id");
        ExpireCookie(homeUrl, cookiePrefix + "_visible");
        LogStep(context, "cookies", {cookiePrefix, "_id, ", cookiePrefix, "_visible of ", AddressForLog(homeUrl)},
                "expiry handed to the cookie store");
    }

    const std::string mainModuleName = MainValue(context, "DllName");
    if (!LogCall(context, "unregister main module", {context.installFolder, mainModuleName},
                 Checked(UnregisterModule(context.installFolder + mainModuleName)))) {
        Warn(prompt, "Cannot unregister " + mainModuleName);
        return;
    }
    OpenFarewellPage(context, page, browser);
    if (!HasSwitch(context, "-noregdel")) DeleteUserBaseKey(context);
    DeleteFolderTree(InstallCacheFolder(context));
    if (Logging(context))
        LogStep(context, "Cache folder", {"delete ", InstallCacheFolder(context)},
                FolderDeletionOutcome(InstallCacheFolder(context)));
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
    Uninstall(*context, prompt);
    ReleaseEnvironment(*context);
    LogEnd(*context);
}
