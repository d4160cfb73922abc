#include "system_records.h"

#include <windows.h>

#include "core/run_lock_rules.h"
#include "files.h"
#include "next_start_deletion.h"
#include "registry.h"
#include "run_lock.h"
#include "setup_log.h"

namespace {

const std::string kUninstallKey = std::string(kWindowsCurrentVersionKey) + "\\Uninstall";
const std::string kRunOnceKey = std::string(kWindowsCurrentVersionKey) + "\\RunOnce";

std::string ClassKey(std::string_view classId) { return "CLSID\\" + std::string(classId); }
std::string ToolbarClassKey(const SetupContext& context) { return ClassKey(context.toolbarClassId); }
const char kScannerClassId[] = "{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}";
// The key that holds every toolbar's scanner marker.
const char kScannerMarkersKey[] = "tivra";
std::string ScannerMarkerKey(const SetupContext& context) {
    return std::string(kScannerMarkersKey) + "\\" + context.moduleKey;
}
// The uninstall's -noregdel: the user's base key stays.
bool KeepsUserKey(const SetupContext& context) { return context.switches.noRegDel; }

std::string UninstallEventKey(const SetupContext& context) { return GetBaseKey(context) + "\\LogEvents\\Uninstall"; }

}  // namespace

// False only when the name or the uninstall command could not be written, since without them the
// toolbar cannot be removed from the list. A failure among the details is logged and nothing more.
bool WriteUninstallEntry(JobRun& job, std::uint32_t sizeInKilobytes) {
    const SetupContext& context = job.context;
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
    // Joined as they stand, so the install folder must end in a backslash: "C:\Bar\" and
    // "setup.exe" give "C:\Bar\setup.exe". The command below puts it in quotes, which keep a path
    // with blanks in one piece.
    const std::string installedProgram = context.installFolder + context.programFileName;
    // What makes the toolbar removable from the list: its name and the command.
    if (!LogCall(context, "uninstall entry", {"write HKLM\\", entry},
                 WriteRegistryTexts(HKEY_LOCAL_MACHINE, entry,
                                    {{"DisplayName", context.barName},
                                     {"UninstallString", "\"" + installedProgram + "\" -uninstall -prompt"}}))) {
        job.unfinished.push_back("the toolbar's entry in the list of installed programs");
        return false;
    }
    // What the list shows beside them. Every value is written whatever the one
    // before gave; the log names the first failure.
    Outcome written = WriteRegistryTexts(HKEY_LOCAL_MACHINE, entry,
                                         {{"DisplayIcon", installedProgram + ",0"},
                                          {"InstallLocation", context.installFolder}});
    written &= WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize", sizeInKilobytes);
    written &= WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "NoModify", 1);
    written &= WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "NoRepair", 1);
    // Only what the package says is true: nothing is written in its place.
    const std::pair<const char*, std::string> named[] = {{"DisplayVersion", MainValue(context, "DllVer")},
                                                         {"Publisher", MainValue(context, "Publisher")}};
    for (const auto& [name, text] : named) {
        // A text the package does not give is deleted, not skipped: an earlier install may have
        // left one, and the list would go on showing it.
        written &= text.empty() ? DeleteRegistryValue(HKEY_LOCAL_MACHINE, entry, name)
                                : WriteRegistryText(HKEY_LOCAL_MACHINE, entry, name, text);
    }
    LogCall(context, "uninstall entry", {"write HKLM\\", entry, " details"}, written);
    return true;
}

// Sets one value, in kilobytes (2048 is 2 MB), and leaves the name, command and details alone. It
// does not check that the entry is there, so WriteUninstallEntry belongs before it.
LoggedOutcome WriteUninstallEntrySize(const SetupContext& context, std::uint32_t sizeInKilobytes) {
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
    return LogCall(context, "uninstall entry", {"write HKLM\\", entry, " EstimatedSize"},
                   WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize", sizeInKilobytes));
}

void DeleteUninstallEntry(JobRun& job) {
    // The entry is ours, subkeys included: a key that one cannot delete on its
    // own must not keep the toolbar in the list for good.
    const std::string entry = kUninstallKey + "\\" + job.context.moduleKey;
    if (!LogCall(job.context, "uninstall entry", {"delete HKLM\\", entry, " with its subkeys"},
                 DeleteRegistryTree(HKEY_LOCAL_MACHINE, entry)))
        job.leftovers.push_back(
            "the deletion of the toolbar's entry in the list of installed programs (the list offers to remove it)");
}

std::string ListedLocationOf(const std::string& folder) {
    const std::string key = FolderKey(ResolvedFolderKey(folder));
    for (const REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)})
        for (const std::string& location : ReadTextOfEachSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", view))
            if (FolderKey(ResolvedFolderKey(location)) == key) return location;
    return {};
}

LoggedOutcome WriteDeferredDeletion(const SetupContext& context, const std::string& command) {
    return LogCall(context, "deferred deletion",
                   {"write HKLM\\", kRunOnceKey, " ", context.moduleKey, " = ", command},
                   WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey, command));
}

namespace {

// The scanner's folder when this install puts a scanner there: the package
// brings one (with -nocopy, the install folder's Cache holds it already).
std::vector<std::string> FoldersThisInstallWrites(const SetupContext& context) {
    std::vector<std::string> folders{context.installFolder};
    const std::string scanner =
        (context.switches.noCopy ? InstallCacheFolder(context) : context.programFolder) + kScannerFileName;
    if (IsFile(scanner)) folders.push_back(ScannerFolder(context));
    return folders;
}

bool CancelRunOnceEntry(JobRun& job) {
    const SetupContext& context = job.context;
    if (!RegistryValueExists(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey)) {
        LogStep(context, "pending deletion", {"HKLM\\", kRunOnceKey, " ", context.moduleKey}, "none");
        return true;
    }
    return LogCall(context, "pending deletion", {"delete HKLM\\", kRunOnceKey, " ", context.moduleKey},
                   DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey))
        .Succeeded();
}

bool CancelDeletionsAtNextStart(JobRun& job) {
    const SetupContext& context = job.context;
    int takenBack = 0;
    const Outcome cancelled = TakeBackPendingOperationsIn(FoldersThisInstallWrites(context), takenBack);
    if (cancelled && takenBack == 0) {
        LogStep(context, "pending deletion", {"at the next start, of ", context.installFolder}, "none");
        return true;
    }
    return LogCall(context, "pending deletion",
                   {"take back ", std::to_string(takenBack), " deletions at the next start, of ", context.installFolder,
                    " and what this install writes"},
                   cancelled)
        .Succeeded();
}

}  // namespace

bool CancelDeferredDeletion(JobRun& job) {
    // Both are tried whatever the other gave: each would remove this install.
    const bool entry = CancelRunOnceEntry(job);
    const bool atNextStart = CancelDeletionsAtNextStart(job);
    if (entry && atNextStart) return true;
    job.unfinished.push_back("the cancelling of the deletion of " + job.context.installFolder + " at the next start");
    return false;
}

// The key alone counts here; ScannerClassRegistered asks for more, a module named under the class.
bool ToolbarClassRegistered(const SetupContext& context) {
    return RegistryKeyExists(HKEY_CLASSES_ROOT, ToolbarClassKey(context));
}

bool ScannerClassRegistered() {
    // The empty name is the key's default value, where a COM class names its DLL. A class key
    // without that text counts as not registered; whether the DLL exists is not looked at.
    return !ReadRegistryText(HKEY_CLASSES_ROOT, ClassKey(kScannerClassId) + "\\InprocServer32", "").empty();
}

LoggedOutcome WriteToolbarClassName(const SetupContext& context, const std::string& menuName) {
    return LogCall(context, "class name", {"write HKCR\\", ToolbarClassKey(context)},
                   WriteRegistryText(HKEY_CLASSES_ROOT, ToolbarClassKey(context), "", menuName));
}

std::string ReadScannerMarker(const SetupContext& context) {
    return ReadRegistryText(HKEY_CLASSES_ROOT, ScannerMarkerKey(context), "");
}

LoggedOutcome WriteScannerMarker(const SetupContext& context, const std::string& scannerPath) {
    return LogCall(context, "scanner marker", {"write HKCR\\", ScannerMarkerKey(context)},
                   WriteRegistryText(HKEY_CLASSES_ROOT, ScannerMarkerKey(context), "", scannerPath));
}

bool DeleteScannerMarker(JobRun& job) {
    const std::string key = ScannerMarkerKey(job.context);
    if (!LogCall(job.context, "scanner marker", {"delete HKCR\\", key}, DeleteRegistryTree(HKEY_CLASSES_ROOT, key))) {
        job.leftovers.push_back("the deletion of the scanner marker HKEY_CLASSES_ROOT\\" + key);
        return false;
    }
    if (RegistryKeyHasSubkeys(HKEY_CLASSES_ROOT, kScannerMarkersKey)) {
        LogStep(job.context, "scanner marker", {"HKCR\\", kScannerMarkersKey},
                "kept: another toolbar's marker is there");
        return false;
    }
    LogCall(job.context, "scanner marker", {"delete HKCR\\", kScannerMarkersKey},
            DeleteRegistryTree(HKEY_CLASSES_ROOT, kScannerMarkersKey));
    return true;
}

std::string ReadUninstallEventUrl(const SetupContext& context) {
    return ReadRegistryText(context.userRoot, UninstallEventKey(context), "Url");
}

LoggedOutcome WriteUninstallEventDone(const SetupContext& context, const UtcMoment& moment) {
    return LogCall(context, "event address", {"write Done"},
                   WriteRegistryText(context.userRoot, UninstallEventKey(context), "Done",
                                     FormatDateStamp(moment) + FormatTimeStamp(moment)));
}

std::string ReadInstalledVersion(const SetupContext& context) {
    return ReadRegistryText(context.userRoot, GetBaseKey(context), "InsVer");
}

LoggedOutcome WriteInstalledVersion(const SetupContext& context, const std::string& version) {
    const std::string key = GetBaseKey(context);
    return LogCall(context, "installed version", {"write ", UserRootName(context), "\\", key, " InsVer = ", version},
                   WriteRegistryText(context.userRoot, key, "InsVer", version));
}

void DeleteInstalledVersion(JobRun& job) {
    const SetupContext& context = job.context;
    const std::string key = GetBaseKey(context);
    if (!LogCall(context, "installed version", {"delete ", UserRootName(context), "\\", key, " InsVer"},
                 DeleteRegistryValue(context.userRoot, key, "InsVer")) &&
        KeepsUserKey(context))
        job.leftovers.push_back("the deletion of the value InsVer of " + UserRootName(context, true) + "\\" + key);
}

LoggedOutcome WriteFirstSettings(const SetupContext& context, const std::string& configCode, const std::string& addOpt) {
    if (RegistryValueExists(context.userRoot, GetBaseKey(context), "ConfigCode")) {
        LogStep(context, "first settings", {"ConfigCode and AddOpt"}, "kept: ConfigCode is there already");
        return Outcome();
    }
    // ConfigCode marks both as written, so it comes last, and only after
    // AddOpt: a run stopped between the two leaves them for the next to write.
    const std::string key = GetBaseKey(context);
    Outcome written = WriteRegistryText(context.userRoot, key, "AddOpt", addOpt);
    if (written) written = WriteRegistryText(context.userRoot, key, "ConfigCode", configCode);
    return LogCall(context, "first settings", {"write ", UserRootName(context), "\\", key, " AddOpt, then ConfigCode"},
                   written);
}

void DeleteUserBaseKey(JobRun& job) {
    const SetupContext& context = job.context;
    if (KeepsUserKey(context)) return;
    const std::string key = GetBaseKey(context);
    // The user's own keys may hold links: each is deleted as itself (registry.h).
    if (!LogCall(context, "user settings", {"delete ", UserRootName(context), "\\", key, " with its subkeys"},
                 DeleteRegistryTree(context.userRoot, key)))
        job.leftovers.push_back("the deletion of the settings under " + UserRootName(context, true) + "\\" + key);
}
