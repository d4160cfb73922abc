#include "browser.h"

#include <windows.h>
#include <wininet.h>

#include "core/log_line.h"
#include "core/path_text.h"
#include "desktop_shell.h"
#include "files.h"
#include "http_client.h"
#include "registry.h"
#include "setup_log.h"
#include "wide_text.h"

namespace {

std::string UserValue(const SetupContext& context, const char* name) {
    return ReadRegistryText(context.userRoot, GetBaseKey(context), name);
}

// The program of the default browser command (its first text in double
// quotes); "" when none is registered.
std::string DefaultBrowserProgram() {
    const std::string command = ReadRegistryCommand(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "");
    // The browser program is the command's first quoted text. A command that
    // names none, or a text longer than any program path can be, counts as no
    // browser, so the caller falls back to the shell (Wine's shell overflows
    // its stack on such a program name).
    const size_t open = command.find('"');
    if (open == std::string::npos) return {};
    const size_t close = command.find('"', open + 1);
    const size_t length = close == std::string::npos ? std::string::npos : close - open - 1;
    const std::string program = command.substr(open + 1, length);
    return program.size() < MAX_PATH ? program : std::string();
}

// Whether the job found no desktop shell to start anything as the desk's
// user: none in the session, or running as SYSTEM (a deployment tool's run,
// which opens no page in whatever session it runs in).
bool NoDeskToOpenOn(const SetupContext& context) {
    const DeskUserKind kind = context.deskUser.kind;
    return kind == DeskUserKind::NoDesktopShell || kind == DeskUserKind::LocalSystem;
}

}  // namespace

Outcome OpenAsDeskUser(const SetupContext& context, const char* verb, const std::string& file,
                       const std::string& parameters, int show) {
    if (NoDeskToOpenOn(context)) return Outcome::Failure(static_cast<unsigned long>(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)));
    return StartThroughDesktopShell(verb, file, parameters, show);
}

std::string OpenedOutcome(const SetupContext& context, const Outcome& opened, const char* handedTo) {
    if (opened) return handedTo;
    if (context.deskUser.kind == DeskUserKind::LocalSystem) return "not opened: running as SYSTEM (a deployment)";
    // OpenAsDeskUser's answer, as StartThroughDesktopShell's, where there is no desktop shell.
    if (opened.Error() == static_cast<unsigned long>(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)))
        return "not opened: no desktop shell in this session";
    return "not opened, " + FailureText(opened.Error());
}

bool OpenInDefaultBrowser(const SetupContext& context, const std::string& page, Outcome& opened) {
    const std::string program = DefaultBrowserProgram();
    if (program.empty()) return false;
    opened = OpenAsDeskUser(context, "open", program, page, SW_SHOW);
    return true;
}

void OpenInstalledPage(const JobRun& job) {
    const SetupContext& context = job.context;
    const std::string page = MainValue(context, "InstalledPage");
    if (page.empty()) return;
    if (!OpensWindows(job)) return LogStep(context, "page", {AddressForLog(page)}, "not opened: silent install");
    Outcome opened;
    const bool inBrowser = OpenInDefaultBrowser(context, page, opened);
    if (!inBrowser) opened = OpenAsDeskUser(context, nullptr, page, "", SW_SHOW);
    LogStep(context, "page", {AddressForLog(page)},
            OpenedOutcome(context, opened,
                          inBrowser ? "handed to the desktop's shell: the default browser"
                                    : "handed to the desktop's shell: its default action"));
}

void OpenFarewellPage(const JobRun& job) {
    const SetupContext& context = job.context;
    std::string page = UserValue(context, "unpage");
    if (page.empty() && !context.switches.noPage) page = MainValue(context, "UninstalledPage");
    if (page.empty()) return;
    const std::string browser = UserValue(context, "IE");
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
    // The browser program and the page come from the desk user's settings:
    // they are started as that user, never with this program's rights.
    const Outcome opened = browser.empty() ? OpenAsDeskUser(context, nullptr, page, "", SW_SHOWNORMAL)
                                           : OpenAsDeskUser(context, nullptr, browser, page, SW_SHOWNORMAL);
    LogStep(context, "farewell page", {AddressForLog(page), browser.empty() ? "" : " with ", browser},
            OpenedOutcome(context, opened,
                          browser.empty() ? "handed to the desktop's shell: its default action"
                                          : "handed to the desktop's shell: the browser program"));
    if (!opened) TellPageNotOpened(job, page);
}

void TellPageNotOpened(const JobRun& job, const std::string& page) {
    if (job.speech == Speech::Shown) Warn(job, "The page " + AddressForLog(page) + " could not be opened.");
}

void ExpireToolbarCookies(JobRun& job) {
    const SetupContext& context = job.context;
    const std::string homeUrl = UserValue(context, "HomeUrl");
    if (homeUrl.empty()) return;
    const std::string cookiePrefix = LowerAsciiLetters(context.moduleKey);
    // The cookie store is this program's user's: the desk user's cookies are
    // out of its reach (it would only expire this user's own).
    if (context.userHive) {
        LogStep(context, "cookies", {"expire ", cookiePrefix, "_id and _visible of ", AddressForLog(homeUrl)},
                "not expired: the desk user's cookie store is out of this program's reach");
        return job.leftovers.push_back("the expiry of the toolbar's cookies of the desk's user");
    }
    for (const char* suffix : {"_id", "_visible"}) {
        const std::string name = cookiePrefix + suffix;
        if (!LogCall(context, "cookies", {"expire ", name, " of ", AddressForLog(homeUrl)},
                     ExpireCookie(AnsiBytes(homeUrl), AnsiBytes(name))))
            job.leftovers.push_back("the expiry of the cookie " + name);
    }
}
