#include "modules.h"

#include <windows.h>

#include "core/bundle_list.h"
#include "core/log_line.h"
#include "core/path_text.h"
#include "core/version_text.h"
#include "entry_point_guard.h"
#include "files.h"
#include "process.h"
#include "registry.h"
#include "setup_log.h"
#include "system_records.h"
#include "win32/handles.h"

namespace {

const char kScannerClassKey[] = "CLSID\\{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}\\InprocServer32";

bool CallModuleEntryPoint(const std::string& path, const char* entryName) {
    DWORD failure = ERROR_SUCCESS;
    {
        UniqueModule module(LoadLibraryA(path.c_str()));
        if (!module) return false;
        auto entry =
            reinterpret_cast<ModuleEntryPoint>(reinterpret_cast<void*>(GetProcAddress(module.get(), entryName)));
        if (!entry) {
            failure = GetLastError();
        } else {
            const HRESULT status = CallEntryPointGuarded(entry);
            if (status == S_OK) return true;
            // A success status other than S_OK names no error.
            failure = FAILED(status) ? static_cast<DWORD>(status) : ERROR_SUCCESS;
        }
    }
    // After the module is unloaded, which may change the last error.
    SetLastError(failure);
    return false;
}

// Calls `act(line, modulePath)` for each line of the bundle list, in file order.
template <typename Act>
void ForEachBundleLine(const SetupContext& context, Act act) {
    const std::string folder = ProgramCacheFolder(context);
    const std::string listPath = folder + "bundle.cfg";
    if (!IsFile(listPath)) return LogStep(context, "bundle list", {listPath}, "none");
    const std::optional<std::string> text = ReadWholeFile(listPath);
    if (!LogCall(context, "bundle list", {"read ", listPath}, Checked(text.has_value()))) return;
    for (const BundleLine& line : ParseBundleList(*text)) act(line, folder + line.moduleFileName);
}

// Starts the command made from `commandTemplate`, unless it cannot be made.
void StartBundleCommand(const SetupContext& context, std::string_view commandTemplate,
                        const std::string& modulePath) {
    if (commandTemplate.empty()) return;
    if (std::optional<std::string> command = FormatBundleCommand(commandTemplate, modulePath))
        LogCall(context, "bundle command", {"start ", *command}, Checked(StartCommand(*command)));
    else
        LogStep(context, "bundle command", {modulePath}, "not started: its template cannot be formatted");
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
    ForEachBundleLine(context, [&context](const BundleLine& line, const std::string& modulePath) {
        if (line.commandTemplate == kNothingToRunTemplate) return;
        StartBundleCommand(context, line.commandTemplate, modulePath);
    });
}

void UnregisterBundle(const SetupContext& context) {
    ForEachBundleLine(context, [&context](const BundleLine& line, const std::string& modulePath) {
        if (line.commandTemplate == kStandardRegisterTemplate)
            StartBundleCommand(context, kStandardUnregisterTemplate, modulePath);
    });
}

bool InstallScannerModule(const SetupContext& context) {
    const std::string source = InstallCacheFolder(context) + kScannerFileName;
    if (!IsFile(source)) {
        LogStep(context, "scanner module", {source}, "none to install");
        return true;
    }
    const std::string folder = IncludeBackslash(context.commonFilesFolder) + "scanner\\";
    if (!IsFolder(folder)) LogCall(context, "scanner module", {"create ", folder}, Checked(CreateFolderTree(folder)));
    const std::string target = folder + kScannerFileName;

    // A registered scanner whose installed copy is newer stays as it is.
    if (!ReadRegistryText(HKEY_CLASSES_ROOT, kScannerClassKey, "").empty() &&
        CompareVersionText(GetFileVersionText(target), GetFileVersionText(source)) > 0)
    {
        LogStep(context, "scanner module", {target}, "kept: the registered copy is newer");
        return true;
    }
    if (!LogCall(context, "scanner module", {"copy ", source, " to ", target},
                 Checked(CopyFileReplacing(source, target))))
        return true;
    const int exitCode = RegisterWithRegsvr32(target);
    LogStep(context, "scanner module", {"regsvr32 -s ", target}, ExitCodeOutcome(exitCode));
    // A registration without its marker could never be undone by the uninstall.
    return exitCode != 0 || WriteScannerMarker(context, target);
}

void UnregisterScannerModule(const SetupContext& context) {
    const std::string path = ReadScannerMarker(context);
    if (path.empty() || !IsFile(path))
        return LogStep(context, "scanner module", {path},
                       path.empty() ? "no marker: none to remove" : "the marked file is missing: none to remove");
    DeleteScannerMarker(context);
    const int exitCode = UnregisterWithRegsvr32(path);
    LogStep(context, "scanner module", {"regsvr32 -s -u ", path}, ExitCodeOutcome(exitCode));
    if (exitCode == 0)
        LogCall(context, "scanner module", {"delete ", path}, Checked(DeleteFileA(path.c_str()) != FALSE));
}
