#include "system_records.h"

#include <windows.h>

#include "core/command_line.h"
#include "core/run_lock_rules.h"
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

bool WriteUninstallEntry(JobRun& job, std::uint32_t sizeInKilobytes) {
    const SetupContext& context = job.context;
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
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
        written &= text.empty() ? DeleteRegistryValue(HKEY_LOCAL_MACHINE, entry, name)
                                : WriteRegistryText(HKEY_LOCAL_MACHINE, entry, name, text);
    }
    LogCall(context, "uninstall entry", {"write HKLM\\", entry, " details"}, written);
    return true;
}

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

LoggedOutcome WriteDeferredDeletion(const SetupContext& context, const std::string& temporaryCopy) {
    // The -df job loads no context: it learns where to log from its command line.
    const std::string command = ComposeDeferredDeleteCommand(temporaryCopy, context.programFolder, context.logFile);
    return LogCall(context, "deferred deletion",
                   {"write HKLM\\", kRunOnceKey, " ", context.moduleKey, " = ", command},
                   WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey, command));
}

bool CancelDeferredDeletion(JobRun& job) {
    const SetupContext& context = job.context;
    if (!RegistryValueExists(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey)) {
        LogStep(context, "pending deletion", {"HKLM\\", kRunOnceKey, " ", context.moduleKey}, "none");
        return true;
    }
    if (LogCall(context, "pending deletion", {"delete HKLM\\", kRunOnceKey, " ", context.moduleKey},
                DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey)))
        return true;
    job.unfinished.push_back("the cancelling of the deletion of " + context.installFolder + " at the next start");
    return false;
}

bool ToolbarClassRegistered(const SetupContext& context) {
    return RegistryKeyExists(HKEY_CLASSES_ROOT, ToolbarClassKey(context));
}

bool ScannerClassRegistered() {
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
    return ReadRegistryText(HKEY_CURRENT_USER, UninstallEventKey(context), "Url");
}

LoggedOutcome WriteUninstallEventDone(const SetupContext& context, const UtcMoment& moment) {
    return LogCall(context, "event address", {"write Done"},
                   WriteRegistryText(HKEY_CURRENT_USER, UninstallEventKey(context), "Done",
                                     FormatDateStamp(moment) + FormatTimeStamp(moment)));
}

std::string ReadInstalledVersion(const SetupContext& context) {
    return ReadRegistryText(HKEY_CURRENT_USER, GetBaseKey(context), "InsVer");
}

LoggedOutcome WriteInstalledVersion(const SetupContext& context, const std::string& version) {
    const std::string key = GetBaseKey(context);
    return LogCall(context, "installed version", {"write HKCU\\", key, " InsVer = ", version},
                   WriteRegistryText(HKEY_CURRENT_USER, key, "InsVer", version));
}

void DeleteInstalledVersion(JobRun& job) {
    const std::string key = GetBaseKey(job.context);
    if (!LogCall(job.context, "installed version", {"delete HKCU\\", key, " InsVer"},
                 DeleteRegistryValue(HKEY_CURRENT_USER, key, "InsVer")) &&
        KeepsUserKey(job.context))
        job.leftovers.push_back("the deletion of the value InsVer of HKEY_CURRENT_USER\\" + key);
}

LoggedOutcome WriteFirstSettings(const SetupContext& context, const std::string& configCode, const std::string& addOpt) {
    if (RegistryValueExists(HKEY_CURRENT_USER, GetBaseKey(context), "ConfigCode")) {
        LogStep(context, "first settings", {"ConfigCode and AddOpt"}, "kept: ConfigCode is there already");
        return Outcome();
    }
    // ConfigCode marks both as written, so it comes last, and only after
    // AddOpt: a run stopped between the two leaves them for the next to write.
    const std::string key = GetBaseKey(context);
    Outcome written = WriteRegistryText(HKEY_CURRENT_USER, key, "AddOpt", addOpt);
    if (written) written = WriteRegistryText(HKEY_CURRENT_USER, key, "ConfigCode", configCode);
    return LogCall(context, "first settings", {"write HKCU\\", key, " AddOpt, then ConfigCode"}, written);
}

void DeleteUserBaseKey(JobRun& job) {
    if (KeepsUserKey(job.context)) return;
    const std::string key = GetBaseKey(job.context);
    if (!LogCall(job.context, "user settings", {"delete HKCU\\", key, " with its subkeys"},
                 DeleteRegistryTree(HKEY_CURRENT_USER, key)))
        job.leftovers.push_back("the deletion of the settings under HKEY_CURRENT_USER\\" + key);
}
