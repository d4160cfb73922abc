#include "system_records.h"

#include <windows.h>

#include "core/command_line.h"
#include "registry.h"
#include "setup_log.h"

namespace {

const std::string kUninstallKey = std::string(kWindowsCurrentVersionKey) + "\\Uninstall";
const std::string kRunOnceKey = std::string(kWindowsCurrentVersionKey) + "\\RunOnce";

std::string ToolbarClassKey(const SetupContext& context) { return "CLSID\\" + context.toolbarClassId; }
std::string ScannerMarkerKey(const SetupContext& context) { return "tivra\\" + context.moduleKey; }

}  // namespace

bool WriteUninstallEntry(const SetupContext& context, std::uint32_t sizeInKilobytes) {
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
    const std::string installedProgram = context.installFolder + context.programFileName;
    // What makes the toolbar removable from the list: its name and the command.
    const bool removable =
        LogCall(context, "uninstall entry", {"write HKLM\\", entry},
                WriteRegistryTexts(HKEY_LOCAL_MACHINE, entry,
                                   {{"DisplayName", context.barName},
                                    {"UninstallString", "\"" + installedProgram + "\" -uninstall -prompt"}}));
    if (!removable) return false;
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

bool WriteUninstallEntrySize(const SetupContext& context, std::uint32_t sizeInKilobytes) {
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
    return LogCall(context, "uninstall entry", {"write HKLM\\", entry, " EstimatedSize"},
                   WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize", sizeInKilobytes));
}

bool DeleteUninstallEntry(const SetupContext& context) {
    // The entry is ours, subkeys included: a key that one cannot delete on its
    // own must not keep the toolbar in the list for good.
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
    return LogCall(context, "uninstall entry", {"delete HKLM\\", entry, " with its subkeys"},
                   DeleteRegistryTree(HKEY_LOCAL_MACHINE, entry));
}

bool WriteDeferredDeletion(const SetupContext& context, const std::string& temporaryCopy) {
    // The -df job loads no context: it learns where to log from its command line.
    const std::string command = ComposeDeferredDeleteCommand(temporaryCopy, context.programFolder, context.logFile);
    return LogCall(context, "deferred deletion",
                   {"write HKLM\\", kRunOnceKey, " ", context.moduleKey, " = ", command},
                   WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey, command));
}

bool CancelDeferredDeletion(const SetupContext& context) {
    if (!RegistryValueExists(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey)) {
        LogStep(context, "pending deletion", {"HKLM\\", kRunOnceKey, " ", context.moduleKey}, "none");
        return true;
    }
    return LogCall(context, "pending deletion", {"delete HKLM\\", kRunOnceKey, " ", context.moduleKey},
                   DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey));
}

bool ToolbarClassRegistered(const SetupContext& context) {
    return RegistryKeyExists(HKEY_CLASSES_ROOT, ToolbarClassKey(context));
}

bool WriteToolbarClassName(const SetupContext& context, const std::string& menuName) {
    return LogCall(context, "class name", {"write HKCR\\", ToolbarClassKey(context)},
                   WriteRegistryText(HKEY_CLASSES_ROOT, ToolbarClassKey(context), "", menuName));
}

std::string ReadScannerMarker(const SetupContext& context) {
    return ReadRegistryText(HKEY_CLASSES_ROOT, ScannerMarkerKey(context), "");
}

bool WriteScannerMarker(const SetupContext& context, const std::string& scannerPath) {
    return LogCall(context, "scanner marker", {"write HKCR\\", ScannerMarkerKey(context)},
                   WriteRegistryText(HKEY_CLASSES_ROOT, ScannerMarkerKey(context), "", scannerPath));
}

bool DeleteScannerMarker(const SetupContext& context) {
    return LogCall(context, "scanner marker", {"delete HKCR\\", ScannerMarkerKey(context)},
                   DeleteRegistryTree(HKEY_CLASSES_ROOT, ScannerMarkerKey(context)));
}

std::string ReadInstalledVersion(const SetupContext& context) {
    return ReadRegistryText(HKEY_CURRENT_USER, GetBaseKey(context), "InsVer");
}

bool WriteInstalledVersion(const SetupContext& context, const std::string& version) {
    const std::string key = GetBaseKey(context);
    return LogCall(context, "installed version", {"write HKCU\\", key, " InsVer = ", version},
                   WriteRegistryText(HKEY_CURRENT_USER, key, "InsVer", version));
}

bool DeleteInstalledVersion(const SetupContext& context) {
    const std::string key = GetBaseKey(context);
    return LogCall(context, "installed version", {"delete HKCU\\", key, " InsVer"},
                   DeleteRegistryValue(HKEY_CURRENT_USER, key, "InsVer"));
}

bool WriteFirstSettings(const SetupContext& context, const std::string& configCode, const std::string& addOpt) {
    if (RegistryValueExists(HKEY_CURRENT_USER, GetBaseKey(context), "ConfigCode")) {
        LogStep(context, "first settings", {"ConfigCode and AddOpt"}, "kept: ConfigCode is there already");
        return true;
    }
    // ConfigCode marks both as written, so it comes last, and only after
    // AddOpt: a run stopped between the two leaves them for the next to write.
    const std::string key = GetBaseKey(context);
    Outcome written = WriteRegistryText(HKEY_CURRENT_USER, key, "AddOpt", addOpt);
    if (written) written = WriteRegistryText(HKEY_CURRENT_USER, key, "ConfigCode", configCode);
    return LogCall(context, "first settings", {"write HKCU\\", key, " AddOpt, then ConfigCode"}, written);
}

bool DeleteUserBaseKey(const SetupContext& context) {
    const std::string key = GetBaseKey(context);
    return LogCall(context, "user settings", {"delete HKCU\\", key, " with its subkeys"},
                   DeleteRegistryTree(HKEY_CURRENT_USER, key));
}
