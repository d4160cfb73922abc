#include "install.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "core/integer_text.h"
#include "core/module_names.h"
#include "core/path_text.h"
#include "environment.h"
#include "procedures.h"
#include "registration.h"
#include "registry.h"

namespace {

const char kCaption[] = "Setup";
const char kWindowsCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// The numbered names 1 to 9 that the main module may take instead of its own.
const int kNumberedNames = 9;

void ShowWarning(const std::string& text) { ShowMessage(text, kCaption, MB_OK | MB_ICONWARNING); }

bool AskYes(const std::string& question) {
    return ShowMessage(question, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

std::string MainValue(const char* key, const char* fallback = "") { return g_setup.config.Read("Main", key, fallback); }

// An earlier install's main module registered the toolbar class.
bool ToolbarClassRegistered() {
    UniqueRegKey key;
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + g_setup.toolbarClassId).c_str(), 0, KEY_QUERY_VALUE,
                         key.put()) == ERROR_SUCCESS;
}

// The second question is asked only over an install of this or a newer version.
bool SameOrNewerInstalled(const std::string& newVersion) {
    const std::string installed = ReadUserValue(GetBaseKey(), "InsVer");
    return ReadIntegerText(installed, 0) >= ReadIntegerText(newVersion, 1);
}

UniqueRegKey CreateKeyFor(HKEY root, const std::string& path, REGSAM access) {
    UniqueRegKey key;
    RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.put(), nullptr);
    return key;
}

std::string ShortPathOf(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

bool CopyReplacing(const std::string& source, const std::string& target) {
    return CopyFileA(source.c_str(), target.c_str(), FALSE) != FALSE;
}

// Copies the FileList files into the Cache subfolder and registers those marked
// "register". False (after the warning) when a file cannot be copied. A name
// that would lead out of the package or out of Cache (a drive, "..", a device)
// is refused like a file that cannot be copied, before anything is touched.
bool CopyFileList() {
    const std::string cacheFolder = g_setup.installFolder + "Cache\\";
    for (const std::string& name : g_setup.config.ListKeys("FileList")) {
        std::string source = g_setup.programFolder + name;
        const std::string target = cacheFolder + name;
        if (!IsNameWithinFolder(name)) {
            ShowWarning("Cannot copy " + source + " to " + target);
            return false;
        }
        if (IsFile(target)) DeleteFileA(target.c_str());
        if (!CopyReplacing(source, target)) {
            source = ShortPathOf(source);
            if (!CopyReplacing(source, target)) {
                ShowWarning("Cannot copy " + source + " to " + target);
                return false;
            }
        }
        if (g_setup.config.Read("FileList", name) == "register")
            RunHiddenAndWait("regsvr32.exe", " -s \"" + target + "\"");
    }
    return true;
}

// Copies the main module under its own name or the first numbered name that
// can be written, and records the name used as DllName in both toolbar.ini files.
void CopyMainModule() {
    const std::string original = g_setup.mainModuleName;
    const std::string source = g_setup.programFolder + original;
    for (int attempt = 0; attempt <= kNumberedNames; ++attempt) {
        const std::string name = attempt == 0 ? original : NumberedModuleName(original, attempt);
        const std::string target = g_setup.installFolder + name;
        if (CopyReplacing(source, target)) {
            g_setup.mainModuleName = name;
            g_setup.config.Write("Main", "DllName", name);
            const ConfigFile installed{g_setup.installFolder + "toolbar.ini"};
            installed.Write("Main", "DllName", name);
            installed.Flush();
            return;
        }
        DeleteFileA(target.c_str());
    }
    g_setup.mainModuleName = NumberedModuleName(original, kNumberedNames);
    ShowWarning("Cannot copy " + g_setup.mainModuleName);
}

// False when the install ends here.
bool CopyFiles() {
    const std::string cacheFolder = g_setup.installFolder + "Cache\\";
    if (!IsFolder(cacheFolder)) CreateFolderTree(cacheFolder);
    if (!CopyFileList()) return false;
    CopyReplacing(g_setup.programFolder + "gzip.exe", g_setup.installFolder + "gzip.exe");
    if (!CopyReplacing(g_setup.programFolder + "toolbar.ini", g_setup.installFolder + "toolbar.ini"))
        ShowWarning("Cannot copy toolbar.ini");
    if (!CopyReplacing(g_setup.programFolder + g_setup.programFileName,
                       g_setup.installFolder + g_setup.programFileName))
        ShowWarning("Cannot copy " + g_setup.programFileName);
    CopyMainModule();
    return true;
}

void WriteClassName() {
    if (UniqueRegKey key = CreateKeyFor(HKEY_CLASSES_ROOT, "CLSID\\" + g_setup.toolbarClassId, KEY_SET_VALUE))
        SetStringValue(key.get(), "", MainValue("MenuName"));
}

// ConfigCode and AddOpt are written once; a reinstall keeps the user's values.
void WriteFirstSettings() {
    if (HasRegValue(HKEY_CURRENT_USER, GetBaseKey(), "ConfigCode")) return;
    if (UniqueRegKey key = CreateKeyFor(HKEY_CURRENT_USER, GetBaseKey(), KEY_CREATE_SUB_KEY | KEY_SET_VALUE)) {
        SetStringValue(key.get(), "ConfigCode", MainValue("ConfigCode", "0"));
        SetStringValue(key.get(), "AddOpt", MainValue("AddOpt"));
    }
}

// An earlier uninstall may have scheduled this folder's deletion for the next start.
void CancelPendingDeletion() {
    UniqueRegKey runOnce;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kWindowsCurrentVersion) + "\\RunOnce").c_str(), 0,
                      KEY_SET_VALUE, runOnce.put()) == ERROR_SUCCESS)
        RegDeleteValueA(runOnce.get(), g_setup.moduleKey.c_str());
}

void WriteUninstallEntry() {
    const std::string path = std::string(kWindowsCurrentVersion) + "\\Uninstall\\" + g_setup.moduleKey;
    if (UniqueRegKey key = CreateKeyFor(HKEY_LOCAL_MACHINE, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE)) {
        SetStringValue(key.get(), "DisplayName", g_setup.barName);
        SetStringValue(key.get(), "UninstallString",
                       "\"" + g_setup.installFolder + g_setup.programFileName + "\" -uninstall -prompt");
    }
}

// The default browser's command line, REG_SZ or REG_EXPAND_SZ taken as stored.
std::string DefaultBrowserCommand() {
    UniqueRegKey key = OpenKeyReadOnly(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command");
    if (!key) return {};
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::string(data.data());
}

}  // namespace

bool OpenInDefaultBrowser(const std::string& page) {
    const std::string command = DefaultBrowserCommand();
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
    ShellExecuteA(nullptr, "open", program.c_str(), page.c_str(), nullptr, SW_SHOW);
    return true;
}

void InstallToolbar() {
    if (!LoadEnvironment()) {
        ShowMessage("Cannot start installation process!", kCaption, MB_OK);
        return;
    }
    const std::string installPrompt = MainValue("InstallPrompt");
    if (!installPrompt.empty() && !AskYes(installPrompt)) return;

    DeriveToolbarClassId();
    const std::string newVersion = MainValue("DllVer");
    const std::string alreadyPrompt = MainValue("AlreadyPrompt");
    if (!alreadyPrompt.empty() && ToolbarClassRegistered() && SameOrNewerInstalled(newVersion) &&
        !AskYes(alreadyPrompt))
        return;

    if (!IsFolder(g_setup.installFolder)) CreateFolderTree(g_setup.installFolder);
    if (!IsFolder(g_setup.installFolder)) {
        ShowWarning("Can not create the folder " + g_setup.installFolder);
        return;
    }
    g_setup.mainModuleName = MainValue("DllName");
    RegisterBundle();

    if (!HasSwitch("-nocopy") && !CopyFiles()) return;

    if (!HasSwitch("-noregister")) {
        if (RegisterModule(g_setup.installFolder + g_setup.mainModuleName))
            WriteUserValue(GetBaseKey(), "InsVer", newVersion);
        else
            ShowWarning("Cannot register " + g_setup.mainModuleName);
    }
    WriteClassName();
    WriteFirstSettings();
    CancelPendingDeletion();
    WriteUninstallEntry();
    InstallScannerModule();

    const std::string page = MainValue("InstalledPage");
    if (!page.empty() && !OpenInDefaultBrowser(page))
        ShellExecuteA(nullptr, nullptr, page.c_str(), nullptr, nullptr, SW_SHOW);
}
