#include "modules.h"

#include <windows.h>

#include "com_apartment.h"
#include "core/bundle_list.h"
#include "core/module_names.h"
#include "core/package_names.h"
#include "core/path_text.h"
#include "core/pe_machine.h"
#include "core/version_text.h"
#include "entry_point_guard.h"
#include "files.h"
#include "process.h"
#include "setup_log.h"
#include "system_dlls.h"
#include "system_records.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// The system's registration tool, which both standard templates start.
constexpr char kRegsvr32[] = "regsvr32.exe";
static_assert(kStandardRegisterTemplate.substr(0, sizeof kRegsvr32 - 1) == std::string_view(kRegsvr32) &&
              kStandardUnregisterTemplate.substr(0, sizeof kRegsvr32 - 1) == std::string_view(kRegsvr32));

// The outcome of an entry point's status: a success status other than S_OK names no error.
Outcome EntryPointOutcome(HRESULT status) {
    return status == S_OK ? Outcome() : Outcome::Failure(FAILED(status) ? static_cast<unsigned long>(status) : 0);
}

ModuleCall CallModuleEntryPoint(const std::string& path, const char* entryName) {
    // COM stays initialised from before the load to after the unload: the
    // module's own start-up and clean-up may use it too, as under regsvr32.
    const ComApartment com;
    if (!com.Status()) return {com.Status(), true};
    UniqueModule module(LoadToolbarModule(path));
    if (!module) return {Outcome::LastError()};
    auto entry = reinterpret_cast<ModuleEntryPoint>(reinterpret_cast<void*>(GetProcAddress(module.get(), entryName)));
    if (!entry) return {Outcome::LastError()};
    return {EntryPointOutcome(CallEntryPointGuarded(entry))};
}

// What is done with one line of the bundle list; true when it went well.
using BundleLineAct = bool (*)(const JobRun& job, const BundleLine& line, const std::string& modulePath);

constexpr char kBundleListName[] = "bundle.cfg";

// Calls `act` for each line of the program folder's bundle list, in file
// order, with the line's module path in the install folder's Cache (the
// program folder's own, for the uninstall); true when every call answered
// true. A plain function, not a template: one copy of the walk serves the
// install's copies, its commands and the uninstall.
// `unreadable` (when given) is set when the list is there and cannot be read.
bool ForEachBundleLine(const JobRun& job, BundleLineAct act, bool* unreadable = nullptr) {
    const SetupContext& context = job.context;
    const std::string listPath = ProgramCacheFolder(context) + kBundleListName;
    if (!IsFile(listPath)) {
        LogStep(context, "bundle list", {listPath}, "none");
        return true;
    }
    std::string text;
    if (!LogCall(context, "bundle list", {"read ", listPath}, ReadWholeFile(listPath, text))) {
        if (unreadable) *unreadable = true;
        return false;
    }
    bool all = true;
    const std::string folder = InstallCacheFolder(context);
    // The list is a text of the ANSI code page, as the vendor's tools write it.
    for (const BundleLine& line : ParseBundleList(Utf8FromAnsi(text)))
        all = act(job, line, folder + line.moduleFileName) && all;
    return all;
}

// Whether [FileList] names a file `name`: the install's copy of it is the one
// in the installed Cache.
bool FileListBrings(const SetupContext& context, std::string_view name) {
    for (const std::string& listed : context.config.ListKeys("FileList"))
        if (IsSameName(listed, name)) return true;
    return false;
}

// Copies the package's Cache\<name> into the install folder's Cache, unless
// FileList brings a file of that name or the package has none. False (after
// the warning) when the copy fails.
bool CopyToInstalledCache(const JobRun& job, const std::string& name) {
    const SetupContext& context = job.context;
    const std::string source = ProgramCacheFolder(context) + name;
    const std::string target = InstallCacheFolder(context) + name;
    // A name that is not one plain file name ("", ".", "..") names no file of Cache.
    if (WhyNotPlainName(name) || FileListBrings(context, name) || !IsFile(source)) {
        LogStep(context, "bundle copy", {source},
                WhyNotPlainName(name) ? "none: the name is no file name"
                : !IsFile(source)     ? "none: the package's Cache has no such file"
                                      : "none: FileList brings that file");
        return true;
    }
    if (LogCall(context, "bundle copy", {source, " to ", target}, CopyFileReplacing(source, target))) return true;
    Warn(job, "Cannot copy " + source + " to " + target);
    return false;
}

// Starts the command made from `commandTemplate`, unless it cannot be made.
// False only when the system refused to start a command that could be made;
// one longer than a command line is never started, and nothing refused it.
bool StartBundleCommand(const JobRun& job, std::string_view commandTemplate, const std::string& modulePath) {
    const SetupContext& context = job.context;
    if (commandTemplate.empty()) return true;
    const std::optional<std::string> command = FormatBundleCommand(commandTemplate, modulePath);
    if (!command) {
        LogStep(context, "bundle command", {modulePath}, "not started: its template cannot be formatted");
        return true;
    }
    // An unattended install shows no window, not even a command's of the package.
    const int show = OpensWindows(job) ? SW_SHOW : SW_HIDE;
    // The standard registration starts the system's regsvr32.exe, named by
    // its full path (a program of that name beside the setup program or in
    // the working folder would be found first), with the command line as the
    // template makes it. Other templates are the vendor's own commands.
    const bool standard = commandTemplate == kStandardRegisterTemplate || commandTemplate == kStandardUnregisterTemplate;
    // The job's end waits for a registration it started (JobLock).
    UniqueKernelHandle process;
    const Outcome started = StartCommand(*command, show, standard ? SystemFolderPath(kRegsvr32) : std::string(),
                                         standard ? &process : nullptr);
    if (process) job.startedRegistrations.push_back(std::move(process));
    return LogCall(context, "bundle command", {"start ", *command}, started) ||
           started.Error() == ERROR_FILENAME_EXCED_RANGE;
}

// Deletes this toolbar's scanner marker and, when no toolbar's marker is left,
// the scanner folder: at once, or at the next start when the scanner file
// still in it goes then.
void DeleteMarkerAndFolder(JobRun& job, bool fileGoesAtNextStart) {
    if (!DeleteScannerMarker(job)) return;
    const SetupContext& context = job.context;
    const std::string folder = ScannerFolder(context);
    if (fileGoesAtNextStart)
        LogCall(context, "scanner folder", {"delete at the next start ", folder}, ScheduleDeletionAtNextStart(folder));
    else
        LogCall(context, "scanner folder", {"delete ", folder}, RemoveEmptyFolder(folder));
}

// A scanner registration without its marker could never be undone by an
// uninstall: the one this install made is undone at once. When that fails
// too, the marker is left unfinished in `job`, for a rerun to write.
void UndoUnmarkedRegistration(JobRun& job, const std::string& target) {
    const SetupContext& context = job.context;
    const ProgramExit undone = LogExit(context, "scanner module", {"without its marker: regsvr32 -s -u ", target},
                                       UnregisterWithRegsvr32(target));
    if (!undone.ran || undone.code != 0)
        job.unfinished.push_back("the scanner marker HKEY_CLASSES_ROOT\\tivra\\" + context.moduleKey);
}

// regsvr32's own codes for a module that does not load (3) or has no entry
// point (4): no run can unregister it, and no program can load it either.
bool NeverLoads(const ProgramExit& exit) { return exit.ran && (exit.code == 3 || exit.code == 4); }

}  // namespace

ProgramExit RegisterWithRegsvr32(const std::string& modulePath) {
    return RunHiddenAndWait(SystemFolderPath(kRegsvr32), " -s \"" + modulePath + "\"");
}

ProgramExit UnregisterWithRegsvr32(const std::string& modulePath) {
    return RunHiddenAndWait(SystemFolderPath(kRegsvr32), " -s -u \"" + modulePath + "\"");
}

ModuleCall RegisterModule(const std::string& path) { return CallModuleEntryPoint(path, "DllRegisterServer"); }

namespace {

#ifdef _WIN64
constexpr std::uint16_t kOwnMachine = kMachineAmd64;
#else
constexpr std::uint16_t kOwnMachine = kMachineI386;
#endif

// The machine the file's headers name, when it is a PE file of another machine.
std::optional<std::uint16_t> OtherMachineOf(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return std::nullopt;
    const std::optional<std::uint16_t> machine = ReadPeMachine(std::string_view(bytes).substr(0, 4096));
    return machine && *machine != kOwnMachine ? machine : std::nullopt;
}

}  // namespace

std::string ModuleFailureCause(const std::string& path, const char* entryName, const ModuleCall& call) {
    const Outcome& outcome = call.outcome;
    if (call.comFailed) return kComFailureCause;
    if (outcome.Error() == ERROR_BAD_EXE_FORMAT) {
        if (const std::optional<std::uint16_t> machine = OtherMachineOf(path))
            return " (a " + MachineName(*machine) + " module: this setup program is " + MachineName(kOwnMachine) +
                   " and cannot load it)";
    } else if (outcome.Error() == ERROR_PROC_NOT_FOUND) {
        // The same code tells of a function missing from a module that it imports.
        UniqueModule module(LoadToolbarModule(path));
        if (module && !GetProcAddress(module.get(), entryName))
            return std::string(" (it has no entry point ") + entryName + ")";
    }
    return {};
}

std::string OtherBitnessNote(const std::string& path) {
    const std::optional<std::uint16_t> machine = OtherMachineOf(path);
    if (!machine) return {};
    return " (a " + MachineName(*machine) + " module: the " + MachineName(kOwnMachine) + " browser never loads it)";
}

ModuleUnregistration UnregisterModuleIfPresent(const std::string& path) {
    if (!IsFile(path)) return {Unregistration::FileMissing, Outcome::Failure(ERROR_FILE_NOT_FOUND)};
    const ComApartment com;
    // A later run may find COM usable: the module is not called without it.
    if (!com.Status()) return {Unregistration::Refused, com.Status(), true};
    UniqueModule module(LoadToolbarModule(path));
    if (!module) {
        const Outcome loaded = Outcome::LastError();
        // Refused access or memory may be granted to a later run; a file that
        // is no module for this system, or lacks what it needs, never loads.
        switch (loaded.Error()) {
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY: return {Unregistration::Refused, loaded};
            default: return {IsFile(path) ? Unregistration::CannotLoad : Unregistration::FileMissing, loaded};
        }
    }
    auto entry = reinterpret_cast<ModuleEntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "DllUnregisterServer")));
    // Without the entry point nothing can ever unregister it.
    if (!entry) return {Unregistration::CannotLoad, Outcome::LastError()};
    const Outcome called = EntryPointOutcome(CallEntryPointGuarded(entry));
    return {called ? Unregistration::Done : Unregistration::Refused, called};
}

bool CopyBundleFiles(const JobRun& job) {
    const std::string listPath = ProgramCacheFolder(job.context) + kBundleListName;
    if (!IsFile(listPath)) return true;
    if (!CopyToInstalledCache(job, kBundleListName)) return false;
    bool unreadable = false;
    // Every line's file is tried: each failure has its warning.
    const bool copied = ForEachBundleLine(job, [](const JobRun& job, const BundleLine& line, const std::string&) {
        return line.commandTemplate.empty() || line.commandTemplate == kNothingToRunTemplate ||
               CopyToInstalledCache(job, line.moduleFileName);
    }, &unreadable);
    if (unreadable) Warn(job, "Cannot read " + listPath);
    return copied;
}

bool RegisterBundle(const JobRun& job) {
    return ForEachBundleLine(job, [](const JobRun& job, const BundleLine& line, const std::string& modulePath) {
        return line.commandTemplate == kNothingToRunTemplate ||
               StartBundleCommand(job, line.commandTemplate, modulePath);
    });
}

void UnregisterBundle(JobRun& job) {
    const bool started =
        ForEachBundleLine(job, [](const JobRun& job, const BundleLine& line, const std::string& modulePath) {
            return line.commandTemplate != kStandardRegisterTemplate ||
                   StartBundleCommand(job, kStandardUnregisterTemplate, modulePath);
        });
    if (!started) job.unfinished.push_back("the unregistration of the bundle's modules");
}

bool InstallScannerModule(JobRun& job) {
    const SetupContext& context = job.context;
    const std::string source = InstallCacheFolder(context) + kScannerFileName;
    if (!IsFile(source)) {
        LogStep(context, "scanner module", {source}, "none to install");
        return true;
    }
    const std::string folder = ScannerFolder(context);
    if (!IsFolder(folder)) LogCall(context, "scanner module", {"create ", folder}, CreateFolderTree(folder));
    const std::string target = folder + kScannerFileName;

    // A registered scanner whose installed copy is newer stays as it is.
    const bool registeredBefore = ScannerClassRegistered();
    if (registeredBefore && CompareVersionText(GetFileVersionText(target), GetFileVersionText(source)) > 0) {
        LogStep(context, "scanner module", {target}, "kept: the registered copy is newer");
        return true;
    }
    if (!LogCall(context, "scanner module", {"copy ", source, " to ", target},
                 CopyFileReplacing(source, target)))
        return false;
    const ProgramExit registered = LogExit(context, "scanner module", {"regsvr32 -s ", target},
                                          RegisterWithRegsvr32(target));
    if (!registered.ran || registered.code != 0) return false;
    if (WriteScannerMarker(context, target)) return true;
    if (!registeredBefore) UndoUnmarkedRegistration(job, target);
    return false;
}

bool UnregisterScannerModule(JobRun& job) {
    const SetupContext& context = job.context;
    const std::string path = ReadScannerMarker(context);
    if (path.empty()) {
        LogStep(context, "scanner module", {}, "no marker: none to remove");
        return true;
    }
    // A marker whose file is gone names nothing left to unregister: an
    // uninstall stopped between deleting the file and the marker, or another
    // toolbar's uninstall deleted the shared file. Only the marker is left.
    if (!IsFile(path)) {
        LogStep(context, "scanner module", {path}, "the marked file is missing: none to unregister");
        DeleteMarkerAndFolder(job, false);
        return true;
    }
    // Until the scanner is unregistered, the marker is what tells a later
    // uninstall that the scanner is ours: it stays while the registration does.
    const ProgramExit unregistered =
        LogExit(context, "scanner module", {"regsvr32 -s -u ", path}, UnregisterWithRegsvr32(path));
    if (NeverLoads(unregistered)) {
        job.leftovers.push_back("the unregistration of " + path + ", which cannot be loaded");
    } else if (!unregistered.ran || unregistered.code != 0) {
        job.unfinished.push_back(std::string("the unregistration of ") + kScannerFileName);
        return false;
    }
    // A file in use (a browser holds the scanner) goes at the next start.
    const bool deleted = LogCall(context, "scanner module", {"delete ", path}, DeleteFileIfPresent(path)).Succeeded();
    if (!deleted &&
        !LogCall(context, "scanner module", {"delete at the next start ", path}, ScheduleDeletionAtNextStart(path)))
        job.leftovers.push_back("the deletion of " + path + " (delete it by hand)");
    DeleteMarkerAndFolder(job, !deleted);
    return true;
}

void UnregisterFileListModules(JobRun& job) {
    const SetupContext& context = job.context;
    for (const std::string& name : context.config.ListKeys("FileList")) {
        // Every name is one plain file name (the context's load refuses any
        // other), so each names a module the install put into Cache.
        if (context.config.Read("FileList", name) != "register") continue;
        const std::string module = InstallCacheFolder(context) + name;
        if (!LogExit(context, "unregister", {"regsvr32 -s -u ", module}, UnregisterWithRegsvr32(module)).ran)
            job.unfinished.push_back("the unregistration of " + module);
    }
}

bool UnregisterMainModule(JobRun& job) {
    const SetupContext& context = job.context;
    const std::string name = MainValue(context, "DllName");
    const ModuleUnregistration unregistration = UnregisterModuleIfPresent(context.installFolder + name);
    switch (unregistration.result) {
        case Unregistration::Done:
            LogCall(context, "unregister main module", {context.installFolder, name}, Outcome());
            return true;
        case Unregistration::FileMissing:
            LogStep(context, "unregister main module", {context.installFolder, name},
                    "the file is missing: none to unregister");
            job.leftovers.push_back("the unregistration of the main module " + name + ", whose file is gone");
            return true;
        case Unregistration::CannotLoad:
            LogCall(context, "unregister main module", {context.installFolder, name, " (it cannot be loaded)"},
                    unregistration.outcome);
            job.leftovers.push_back("the unregistration of the main module " + name + ", which cannot be loaded");
            return true;
        case Unregistration::Refused: break;
    }
    const char* cause = unregistration.comFailed ? kComFailureCause : "";
    LogCall(context, "unregister main module", {context.installFolder, name, cause}, unregistration.outcome);
    Warn(job, "Cannot unregister " + name + cause);
    return false;
}
