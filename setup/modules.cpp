#include "modules.h"

#include <windows.h>

#include "core/bundle_list.h"
#include "core/path_text.h"
#include "core/version_text.h"
#include "entry_point_guard.h"
#include "files.h"
#include "process.h"
#include "registry.h"
#include "system_records.h"
#include "win32/handles.h"

namespace {

const char kScannerClassKey[] = "CLSID\\{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}\\InprocServer32";

bool CallModuleEntryPoint(const std::string& path, const char* entryName) {
    UniqueModule module(LoadLibraryA(path.c_str()));
    if (!module) return false;
    auto entry =
        reinterpret_cast<ModuleEntryPoint>(reinterpret_cast<void*>(GetProcAddress(module.get(), entryName)));
    if (!entry) return false;
    return CallEntryPointGuarded(entry) == S_OK;
}

// Calls `act(line, modulePath)` for each line of the bundle list, in file order.
template <typename Act>
void ForEachBundleLine(const SetupContext& context, Act act) {
    const std::string folder = ProgramCacheFolder(context);
    const std::string listPath = folder + "bundle.cfg";
    if (!IsFile(listPath)) return;
    const std::optional<std::string> text = ReadWholeFile(listPath);
    if (!text) return;
    for (const BundleLine& line : ParseBundleList(*text)) act(line, folder + line.moduleFileName);
}

// Starts the command made from `commandTemplate`, unless it cannot be made.
void StartBundleCommand(std::string_view commandTemplate, const std::string& modulePath) {
    if (commandTemplate.empty()) return;
    if (std::optional<std::string> command = FormatBundleCommand(commandTemplate, modulePath)) StartCommand(*command);
}

}  // namespace

int RegisterWithRegsvr32(const std::string& modulePath) {
    return RunHiddenAndWait("regsvr32.exe", " -s \"" + modulePath + "\"");
}

int UnregisterWithRegsvr32(const std::string& modulePath) {
    return RunHiddenAndWait("regsvr32.exe", " -s -u \"" + modulePath + "\"");
}

bool RegisterModule(const std::string& path) { return CallModuleEntryPoint(path, "DllRegisterServer"); }

bool UnregisterModule(const std::string& path) { return CallModuleEntryPoint(path, "DllUnregisterServer"); }

void RegisterBundle(const SetupContext& context) {
    ForEachBundleLine(context, [](const BundleLine& line, const std::string& modulePath) {
        if (line.commandTemplate == kNothingToRunTemplate) return;
        StartBundleCommand(line.commandTemplate, modulePath);
    });
}

void UnregisterBundle(const SetupContext& context) {
    ForEachBundleLine(context, [](const BundleLine& line, const std::string& modulePath) {
        if (line.commandTemplate == kStandardRegisterTemplate)
            StartBundleCommand(kStandardUnregisterTemplate, modulePath);
    });
}

bool InstallScannerModule(const SetupContext& context) {
    const std::string source = InstallCacheFolder(context) + kScannerFileName;
    if (!IsFile(source)) return true;
    const std::string folder = IncludeBackslash(context.commonFilesFolder) + "scanner\\";
    if (!IsFolder(folder)) CreateFolderTree(folder);
    const std::string target = folder + kScannerFileName;

    // A registered scanner whose installed copy is newer stays as it is.
    if (!ReadRegistryText(HKEY_CLASSES_ROOT, kScannerClassKey, "").empty() &&
        CompareVersionText(GetFileVersionText(target), GetFileVersionText(source)) > 0)
        return true;
    if (!CopyFileReplacing(source, target)) return true;
    return RegisterWithRegsvr32(target) != 0 || WriteScannerMarker(context, target);
}

void UnregisterScannerModule(const SetupContext& context) {
    const std::string path = ReadScannerMarker(context);
    if (path.empty() || !IsFile(path)) return;
    DeleteScannerMarker(context);
    if (UnregisterWithRegsvr32(path) == 0) DeleteFileA(path.c_str());
}
