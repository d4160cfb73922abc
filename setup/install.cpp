#include "install.h"

#include <windows.h>

#include "browser.h"
#include "core/integer_text.h"
#include "core/log_line.h"
#include "core/module_names.h"
#include "core/path_text.h"
#include "core/profile_section.h"
#include "files.h"
#include "message_box.h"
#include "modules.h"
#include "process.h"
#include "setup_log.h"
#include "system_records.h"

namespace {

const char kCaption[] = "Setup";
// The numbered names 1 to 9 that the main module may take instead of its own.
const int kNumberedNames = 9;

void ShowWarning(const std::string& text) { ShowMessage(text, kCaption, MB_OK | MB_ICONWARNING); }

bool AskYes(const std::string& question) {
    return ShowMessage(question, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// CopyFileReplacing, with its line in the log.
bool CopyLogged(const SetupContext& context, const std::string& source, const std::string& target) {
    return LogCall(context, "copy", {source, " to ", target}, Checked(CopyFileReplacing(source, target)));
}

// The second question is asked only over an install of this or a newer version.
bool SameOrNewerInstalled(const SetupContext& context, const std::string& newVersion) {
    return ReadIntegerText(ReadInstalledVersion(context), 0) >= ReadIntegerText(newVersion, 1);
}

// Copies the FileList files into the install folder's Cache and registers those
// marked "register". False (after the warning) when a file cannot be copied. A
// name that would lead out of the package or out of Cache (a drive, "..", a
// device) is refused like a file that cannot be copied, before anything is touched.
// `freshCache`: the install made Cache just now, so no target is there yet.
bool CopyFileList(const SetupContext& context, bool freshCache) {
    const std::string cacheFolder = InstallCacheFolder(context);
    // One read of the whole section tells which names cannot be marked
    // "register"; only the others are read one by one, as the system reads them.
    const auto mayBeMarked = KeysWhoseLinesHold(context.config.ReadSectionLines("FileList"), "register");
    for (const std::string& name : context.config.ListKeys("FileList")) {
        std::string source = context.programFolder + name;
        const std::string target = cacheFolder + name;
        if (!IsNameWithinFolder(name)) {
            LogStep(context, "copy", {name}, "refused: the name leads out of the package or Cache");
            ShowWarning("Cannot copy " + source + " to " + target);
            return false;
        }
        if (!freshCache && IsFile(target)) DeleteFileIfPresent(target);
        if (!CopyLogged(context, source, target)) {
            source = ShortPathOf(source);
            if (!CopyLogged(context, source, target)) {
                ShowWarning("Cannot copy " + source + " to " + target);
                return false;
            }
        }
        const ProfileKeyLines* lines = FindProfileKey(mayBeMarked, name);
        if ((!lines || lines->holdText) && context.config.Read("FileList", name) == "register")
            LogStep(context, "register", {"regsvr32 -s ", target}, ExitCodeOutcome(RegisterWithRegsvr32(target)));
    }
    return true;
}

// Makes the installed toolbar.ini, which the uninstall reads to unregister the
// main module, name it as `name`. False when it names another module and
// cannot be written.
bool NameInstalledMainModule(const SetupContext& context, const std::string& name) {
    const ConfigFile installed{context.installFolder + "toolbar.ini"};
    if (installed.Read("Main", "DllName") == name) {
        LogStep(context, "DllName", {installed.path, " names ", name}, "ok");
        return true;
    }
    const bool written = LogCall(context, "DllName", {"write ", name, " to ", installed.path},
                                 Checked(installed.Write("Main", "DllName", name)));
    installed.Flush();
    return written;
}

// Copies the main module under its own name or the first numbered name that
// can be written, and records the name used as DllName in both toolbar.ini
// files. The name the module has in the install folder (after the warning,
// the last numbered name when no copy could be made); nullopt (after the
// warning) when the installed toolbar.ini cannot be made to name the copy, as
// the uninstall would then unregister another file.
std::optional<std::string> CopyMainModule(const SetupContext& context, const std::string& original) {
    const std::string source = context.programFolder + original;
    for (int attempt = 0; attempt <= kNumberedNames; ++attempt) {
        const std::string name = attempt == 0 ? original : NumberedModuleName(original, attempt);
        const std::string target = context.installFolder + name;
        if (CopyLogged(context, source, target)) {
            // The package's copy may lie on a read-only medium; only a reinstall from it reads the name.
            LogCall(context, "DllName", {"write ", name, " to ", context.config.path},
                    Checked(context.config.Write("Main", "DllName", name)));
            if (!NameInstalledMainModule(context, name)) {
                ShowWarning("Cannot copy toolbar.ini");
                return std::nullopt;
            }
            return name;
        }
        DeleteFileIfPresent(target);
    }
    const std::string last = NumberedModuleName(original, kNumberedNames);
    ShowWarning("Cannot copy " + last);
    return last;
}

// Copies the package into the install folder: the name the main module has
// there, or nullopt when the install ends here.
std::optional<std::string> CopyFiles(const SetupContext& context, const std::string& mainModuleName) {
    const std::string cacheFolder = InstallCacheFolder(context);
    const bool freshCache = !IsFolder(cacheFolder);
    if (freshCache)
        LogCall(context, "Cache folder", {"create ", cacheFolder}, Checked(CreateFolderTree(cacheFolder)));
    if (!CopyFileList(context, freshCache)) return std::nullopt;
    CopyLogged(context, context.programFolder + "gzip.exe", context.installFolder + "gzip.exe");
    if (!CopyLogged(context, context.programFolder + "toolbar.ini", context.installFolder + "toolbar.ini"))
        ShowWarning("Cannot copy toolbar.ini");
    if (!CopyLogged(context, context.programFolder + context.programFileName,
                    context.installFolder + context.programFileName))
        ShowWarning("Cannot copy " + context.programFileName);
    return CopyMainModule(context, mainModuleName);
}

void Install(const SetupContext& context) {
    const std::string installPrompt = MainValue(context, "InstallPrompt");
    if (!installPrompt.empty() && !LogAnswer(context, "InstallPrompt", AskYes(installPrompt))) return;

    const std::string newVersion = MainValue(context, "DllVer");
    const std::string alreadyPrompt = MainValue(context, "AlreadyPrompt");
    if (!alreadyPrompt.empty() && ToolbarClassRegistered(context) && SameOrNewerInstalled(context, newVersion) &&
        !LogAnswer(context, "AlreadyPrompt", AskYes(alreadyPrompt)))
        return;

    if (!IsFolder(context.installFolder))
        LogCall(context, "install folder", {"create ", context.installFolder},
                Checked(CreateFolderTree(context.installFolder)));
    if (!IsFolder(context.installFolder)) {
        ShowWarning("Can not create the folder " + context.installFolder);
        return;
    }
    std::string mainModuleName = MainValue(context, "DllName");
    RegisterBundle(context);

    if (!HasSwitch(context, "-nocopy")) {
        std::optional<std::string> copied = CopyFiles(context, mainModuleName);
        if (!copied) return;
        mainModuleName = *copied;
    }

    // InsVer is read only by a later install's question; the class name and the
    // first settings only by the toolbar, which has its own defaults. Neither
    // the install nor the uninstall depends on them: a failed write goes on.
    if (!HasSwitch(context, "-noregister")) {
        const std::string mainModule = context.installFolder + mainModuleName;
        if (LogCall(context, "register main module", {mainModule}, Checked(RegisterModule(mainModule))))
            WriteInstalledVersion(context, newVersion);
        else
            ShowWarning("Cannot register " + mainModuleName);
    }
    WriteToolbarClassName(context, MainValue(context, "MenuName"));
    WriteFirstSettings(context, MainValue(context, "ConfigCode", "0"), MainValue(context, "AddOpt"));
    // A deletion still pending would remove this install at the next start, and
    // without its entry it could not be uninstalled: either ends the install.
    if (!CancelDeferredDeletion(context) ||
        !WriteUninstallEntry(context, FolderSizeInKilobytes(context.installFolder))) {
        ShowWarning("Cannot register " + mainModuleName);
        return;
    }
    // A scanner registered without its marker would never be unregistered.
    if (!InstallScannerModule(context)) {
        ShowWarning(std::string("Cannot register ") + kScannerFileName);
        return;
    }

    const std::string page = MainValue(context, "InstalledPage");
    if (page.empty()) return;
    const bool inBrowser = OpenInDefaultBrowser(page);
    if (!inBrowser) ShellOpen(nullptr, page, "", SW_SHOW);
    LogStep(context, "page", {AddressForLog(page)},
            inBrowser ? "handed to the default browser" : "handed to the shell");
}

}  // namespace

void InstallToolbar(const CommandLine& commandLine) {
    const std::optional<SetupContext> context = LoadEnvironment(commandLine);
    if (!context) {
        LogUnloadedContext(commandLine);
        ShowMessage("Cannot start installation process!", kCaption, MB_OK);
        return;
    }
    LogStart(*context);
    Install(*context);
    ReleaseEnvironment(*context);
    LogEnd(*context);
}
