#include "browser.h"

#include <windows.h>
#include <wininet.h>

#include "core/log_line.h"
#include "core/path_text.h"
#include "files.h"
#include "http_client.h"
#include "process.h"
#include "registry.h"
#include "setup_log.h"
#include "wide_text.h"

namespace {

std::string UserValue(const SetupContext& context, const char* name) {
    return ReadRegistryText(HKEY_CURRENT_USER, GetBaseKey(context), name);
}

}  // namespace

bool OpenInDefaultBrowser(const std::string& page) {
    const std::string command = ReadRegistryCommand(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "");
    // The browser program is the command's first quoted text. A command that
    // names none, or a text longer than any program path can be, counts as no
    // browser, so the caller falls back to the shell (Wine's shell overflows
    // its stack on such a program name).
    const size_t open = command.find('"');
    if (open == std::string::npos) return false;
    const size_t close = command.find('"', open + 1);
    const size_t length = close == std::string::npos ? std::string::npos : close - open - 1;
    const std::string program = command.substr(open + 1, length);
    if (program.empty() || program.size() >= MAX_PATH) return false;
    ShellOpen("open", program, page, SW_SHOW);
    return true;
}

void OpenInstalledPage(const JobRun& job) {
    const SetupContext& context = job.context;
    const std::string page = MainValue(context, "InstalledPage");
    if (page.empty()) return;
    if (!OpensWindows(job)) return LogStep(context, "page", {AddressForLog(page)}, "not opened: silent install");
    const bool inBrowser = OpenInDefaultBrowser(page);
    if (!inBrowser) ShellOpen(nullptr, page, "", SW_SHOW);
    LogStep(context, "page", {AddressForLog(page)}, inBrowser ? "handed to the default browser" : "handed to the shell");
}

void OpenFarewellPage(const SetupContext& context) {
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
    if (!browser.empty())
        ShellOpen(nullptr, browser, page, SW_SHOWNORMAL);
    else
        ShellOpen(nullptr, page, "", SW_SHOWNORMAL);
    LogStep(context, "farewell page", {AddressForLog(page), browser.empty() ? "" : " with ", browser},
            browser.empty() ? "handed to the shell" : "handed to the browser program");
}

void ExpireToolbarCookies(JobRun& job) {
    const SetupContext& context = job.context;
    const std::string homeUrl = UserValue(context, "HomeUrl");
    if (homeUrl.empty()) return;
    const std::string cookiePrefix = LowerAsciiLetters(context.moduleKey);
    for (const char* suffix : {"_id", "_visible"}) {
        const std::string name = cookiePrefix + suffix;
        if (!LogCall(context, "cookies", {"expire ", name, " of ", AddressForLog(homeUrl)},
                     ExpireCookie(AnsiBytes(homeUrl), AnsiBytes(name))))
            job.leftovers.push_back("the expiry of the cookie " + name);
    }
}
