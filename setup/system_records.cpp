#include "system_records.h"

#include <windows.h>

#include "registry.h"

namespace {

const std::string kUninstallKey = std::string(kWindowsCurrentVersionKey) + "\\Uninstall";
const std::string kRunOnceKey = std::string(kWindowsCurrentVersionKey) + "\\RunOnce";

std::string ToolbarClassKey(const SetupContext& context) { return "CLSID\\" + context.toolbarClassId; }
std::string ScannerMarkerKey(const SetupContext& context) { return "tivra\\" + context.moduleKey; }

}  // namespace

bool WriteUninstallEntry(const SetupContext& context, std::uint32_t sizeInKilobytes) {
    const std::string entry = kUninstallKey + "\\" + context.moduleKey;
    const std::string installedProgram = context.installFolder + context.programFileName;
    bool written = WriteRegistryTexts(HKEY_LOCAL_MACHINE, entry,
                                      {{"DisplayName", context.barName},
                                       {"UninstallString", "\"" + installedProgram + "\" -uninstall -prompt"},
                                       {"DisplayIcon", installedProgram + ",0"},
                                       {"InstallLocation", context.installFolder}});
    written = WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "EstimatedSize", sizeInKilobytes) && written;
    written = WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "NoModify", 1) && written;
    written = WriteRegistryDword(HKEY_LOCAL_MACHINE, entry, "NoRepair", 1) && written;
    // Only what the package says is true: nothing is written in its place.
    const std::pair<const char*, std::string> named[] = {{"DisplayVersion", MainValue(context, "DllVer")},
                                                         {"Publisher", MainValue(context, "Publisher")}};
    for (const auto& [name, text] : named) {
        written = (text.empty() ? DeleteRegistryValue(HKEY_LOCAL_MACHINE, entry, name)
                                : WriteRegistryText(HKEY_LOCAL_MACHINE, entry, name, text)) &&
                  written;
    }
    return written;
}

bool DeleteUninstallEntry(const SetupContext& context) {
    return DeleteRegistryKey(HKEY_LOCAL_MACHINE, kUninstallKey, context.moduleKey);
}

bool WriteDeferredDeletion(const SetupContext& context, const std::string& temporaryCopy) {
    return WriteRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey,
                             "\"" + temporaryCopy + "\" -df \"" + context.programFolder + "\"");
}

bool CancelDeferredDeletion(const SetupContext& context) {
    return DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunOnceKey, context.moduleKey);
}

bool ToolbarClassRegistered(const SetupContext& context) {
    return RegistryKeyExists(HKEY_CLASSES_ROOT, ToolbarClassKey(context));
}

bool WriteToolbarClassName(const SetupContext& context, const std::string& menuName) {
    return WriteRegistryText(HKEY_CLASSES_ROOT, ToolbarClassKey(context), "", menuName);
}

std::string ReadScannerMarker(const SetupContext& context) {
    return ReadRegistryText(HKEY_CLASSES_ROOT, ScannerMarkerKey(context), "");
}

bool WriteScannerMarker(const SetupContext& context, const std::string& scannerPath) {
    return WriteRegistryText(HKEY_CLASSES_ROOT, ScannerMarkerKey(context), "", scannerPath);
}

bool DeleteScannerMarker(const SetupContext& context) {
    return DeleteRegistryTree(HKEY_CLASSES_ROOT, ScannerMarkerKey(context));
}

std::string ReadInstalledVersion(const SetupContext& context) {
    return ReadRegistryText(HKEY_CURRENT_USER, GetBaseKey(context), "InsVer");
}

bool WriteInstalledVersion(const SetupContext& context, const std::string& version) {
    return WriteRegistryText(HKEY_CURRENT_USER, GetBaseKey(context), "InsVer", version);
}

bool DeleteInstalledVersion(const SetupContext& context) {
    return DeleteRegistryValue(HKEY_CURRENT_USER, GetBaseKey(context), "InsVer");
}

bool WriteFirstSettings(const SetupContext& context, const std::string& configCode, const std::string& addOpt) {
    if (RegistryValueExists(HKEY_CURRENT_USER, GetBaseKey(context), "ConfigCode")) return true;
    return WriteRegistryTexts(HKEY_CURRENT_USER, GetBaseKey(context), {{"ConfigCode", configCode}, {"AddOpt", addOpt}});
}

bool DeleteUserBaseKey(const SetupContext& context) { return DeleteRegistryTree(HKEY_CURRENT_USER, GetBaseKey(context)); }
