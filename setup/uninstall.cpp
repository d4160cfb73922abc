// The uninstall procedure: after the supervisor password, undo everything the
// install did, report it, and leave the program folder to the next system start.
#include <windows.h>
#include <wininet.h>

#include "core/path_text.h"
#include "tree_deletion.h"
#include "environment.h"
#include "password/require_pass.h"
#include "procedures.h"
#include "registration.h"
#include "registry.h"
#include "reporting.h"

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char kCookieExpiry[] = "; expires = Wed, 01-Jan-1999 00:00:00 GMT; Path = /";

void Warn(bool prompt, const std::string& text) {
    if (prompt) ShowMessage(text, "Setup", MB_OK | MB_ICONWARNING);
}

void DeleteUninstallEntry() {
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
        RegDeleteKeyA(key.get(), g_setup.moduleKey.c_str());
}

void WriteDeferredDeletion(const std::string& temporaryCopy) {
    UniqueRegKey key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(), nullptr) == ERROR_SUCCESS)
        SetStringValue(key.get(), g_setup.moduleKey,
                       "\"" + temporaryCopy + "\" -df \"" + g_setup.programFolder + "\"");
}

void PostUninstallEvent(const std::string& baseKey) {
    const std::string statKey = baseKey + "\\Stat";
    PostToHost(BuildUninstallEvent(), ReadUserValue(statKey, "Host"), ReadUserValue(statKey, "Path"));
}

void LogUninstallEvent(const std::string& baseKey) {
    const std::string logKey = baseKey + "\\LogEvents\\Uninstall";
    const std::string url = ReadUserValue(logKey, "Url");
    if (!url.empty() && RequestEventUrl(url)) WriteUserValue(logKey, "Done", UtcDateStamp() + UtcTimeStamp());
}

void OpenFarewellPage(std::string page, const std::string& browser) {
    if (page.empty()) return;
    // The registry values may hold anything. No program path is longer than
    // MAX_PATH and no address longer than INTERNET_MAX_URL_LENGTH; the shell
    // is not handed longer ones (Wine's shell overflows its stack on them, and
    // the uninstall would die before deleting Cache).
    if (page.size() >= INTERNET_MAX_URL_LENGTH || browser.size() >= MAX_PATH) return;
    if (page.find_first_of("\\/") == std::string::npos) {
        // A bare file name is a page of the Cache folder; its copy outlives Cache.
        CopyFileA((g_setup.installFolder + "Cache\\" + page).c_str(), (g_setup.installFolder + page).c_str(), FALSE);
        page = g_setup.installFolder + page;
        if (page.size() >= MAX_PATH) return;
    }
    if (!browser.empty())
        ShellExecuteA(nullptr, nullptr, browser.c_str(), page.c_str(), nullptr, SW_SHOWNORMAL);
    else
        ShellExecuteA(nullptr, nullptr, page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

std::string GetTempFolder() {
    char buffer[257] = {};
    DWORD length = GetTempPathA(256, buffer);
    if (length == 0 || length > 256) return {};
    return IncludeBackslash(std::string(buffer, length));
}

void ExpireCookie(const std::string& url, const std::string& name) {
    InternetSetCookieA(url.c_str(), name.c_str(), kCookieExpiry);
}

void UninstallToolbar() {
    const bool prompt = HasSwitch("-prompt");
    if (!LoadEnvironment() || g_setup.moduleKey.empty()) {
        Warn(prompt, "Cannot start uninstallation process!");
        return;
    }
    const std::string baseKey = GetBaseKey();
    const std::string browser = ReadUserValue(baseKey, "IE");
    if (!RequirePassword()) return;

    std::string page = HasSwitch("-nopage") ? std::string() : g_setup.config.Read("Main", "UninstalledPage");
    const std::string userPage = ReadUserValue(baseKey, "unpage");
    if (!userPage.empty()) page = userPage;

    UnregisterBundle();

    if (prompt) {
        const std::string question = g_setup.config.Read("Main", "UninstallPrompt");
        if (question.rfind("http://", 0) == 0) {
            ShellExecuteA(nullptr, nullptr, question.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return;
        }
        if (!question.empty() && ShowMessage(question, "Setup", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }

    UnregisterScannerModule();
    for (const std::string& name : g_setup.config.ListKeys("FileList")) {
        // A name that leads out of Cache ("..\\", a path of its own, a device)
        // names no module the install put there: unregistering it would undo
        // someone else's registration.
        if (IsNameWithinFolder(name) && g_setup.config.Read("FileList", name) == "register")
            RunHiddenAndWait("regsvr32.exe", " -s -u \"" + g_setup.installFolder + "Cache\\" + name + "\"");
    }
    DeleteUninstallEntry();

    const std::string temporaryFolder = GetTempFolder();
    const std::string temporaryCopy = temporaryFolder + g_setup.programFileName;
    if (temporaryFolder.empty() || !CopyFileA(Argument(0).c_str(), temporaryCopy.c_str(), FALSE)) {
        Warn(prompt, "Can not run uninstall process!");
        return;
    }
    WriteDeferredDeletion(temporaryCopy);
    DeleteUserValue(baseKey, "InsVer");

    PostUninstallEvent(baseKey);
    LogUninstallEvent(baseKey);

    const std::string homeUrl = ReadUserValue(baseKey, "HomeUrl");
    if (!homeUrl.empty()) {
        const std::string cookiePrefix = LowerAsciiLetters(g_setup.moduleKey);
        ExpireCookie(homeUrl, cookiePrefix + "_id");
        ExpireCookie(homeUrl, cookiePrefix + "_visible");
    }

    g_setup.mainModuleName = g_setup.config.Read("Main", "DllName");
    if (!UnregisterModule(g_setup.installFolder + g_setup.mainModuleName)) {
        Warn(prompt, "Cannot unregister " + g_setup.mainModuleName);
        return;
    }
    OpenFarewellPage(page, browser);
    if (!HasSwitch("-noregdel")) DeleteUserKey(baseKey);
    DeleteFolderTree(g_setup.installFolder + "Cache");
}
