#include "install.h"

#include "browser.h"
#include "core/install_outcome.h"
#include "core/integer_text.h"
#include "core/module_names.h"
#include "core/path_text.h"
#include "core/profile_section.h"
#include "files.h"
#include "job_run.h"
#include "modules.h"
#include "ownership.h"
#include "run_lock.h"
#include "setup_log.h"
#include "system_records.h"

namespace {

// The numbered names 1 to 9 that the main module may take instead of its own.
const int kNumberedNames = 9;

const ClosingTexts kClosingTexts = {
    "Setup could not finish these steps:",
    "Run the setup again to finish the install.",
    nullptr,
    nullptr,
};

// The install's run: its voice and what it left, and the worst of the steps
// that it went on after.
struct InstallRun {
    JobRun job;
    InstallOutcome worst = InstallOutcome::Installed;
};

// A warning of a step that the install goes on after, counted in `run`.
void WarnAndGoOn(InstallRun& run, const std::string& text, InstallOutcome outcome) {
    Warn(run.job, text);
    run.worst = MoreSerious(run.worst, outcome);
}

// CopyFileReplacing, with its line in the log.
LoggedOutcome CopyLogged(const SetupContext& context, const std::string& source, const std::string& target) {
    return LogCall(context, "copy", {source, " to ", target}, CopyFileReplacing(source, target));
}

// The second question is asked only over an install of this or a newer version.
bool SameOrNewerInstalled(const SetupContext& context, const std::string& newVersion) {
    return ReadIntegerText(ReadInstalledVersion(context), 0) >= ReadIntegerText(newVersion, 1);
}

// The package's questions, each asked when toolbar.ini has one: InstallPrompt,
// then AlreadyPrompt over an install of this or a newer version. Whether every
// question asked was answered Yes.
bool Confirmed(const JobRun& job, const std::string& newVersion) {
    const SetupContext& context = job.context;
    const std::string installPrompt = MainValue(context, "InstallPrompt");
    if (!installPrompt.empty() && !AskYes(job, "InstallPrompt", installPrompt)) return false;
    const std::string alreadyPrompt = MainValue(context, "AlreadyPrompt");
    return alreadyPrompt.empty() || !ToolbarClassRegistered(context) || !SameOrNewerInstalled(context, newVersion) ||
           AskYes(job, "AlreadyPrompt", alreadyPrompt);
}

// Copies the FileList files into the install folder's Cache and registers those
// marked "register". False (after the warning) when a file cannot be copied.
// Every name is one plain file name: the context's load refuses any other.
// `freshCache`: the install made Cache just now, so no target is there yet.
bool CopyFileList(const JobRun& job, bool freshCache) {
    const SetupContext& context = job.context;
    const std::string cacheFolder = InstallCacheFolder(context);
    // One read of the whole section tells which names cannot be marked
    // "register"; only the others are read one by one, as the system reads them.
    const auto mayBeMarked = KeysWhoseLinesHold(context.config.ReadSectionLines("FileList"), "register");
    for (const std::string& name : context.config.ListKeys("FileList")) {
        std::string source = context.programFolder + name;
        const std::string target = cacheFolder + name;
        // The copy that follows says whether the old file was in the way.
        if (!freshCache && IsFile(target)) LogCall(context, "delete", {target}, DeleteFileIfPresent(target));
        if (!CopyLogged(context, source, target)) {
            const std::string longSource = source;
            source = ShortPathOf(source);
            if (source.empty())
                LogStep(context, "copy", {"short (8.3) name of ", longSource},
                        name.find_first_of("\\/") != std::string::npos
                            ? "none: the name has a subfolder, and Cache gets no subfolders"
                            : "none: the file is not in the package");
            if (!CopyLogged(context, source, target)) {
                Warn(job, "Cannot copy " + source + " to " + target);
                return false;
            }
        }
        const ProfileKeyLines* lines = FindProfileKey(mayBeMarked, name);
        if ((!lines || lines->holdText) && context.config.Read("FileList", name) == "register") {
            const ProgramExit registered = RegisterWithRegsvr32(target);
            LogExit(context, "register", {"regsvr32 -s ", target, Logging(context) ? OtherBitnessNote(target) : ""},
                    registered);
        } else if (Logging(context)) {
            const std::string value = context.config.Read("FileList", name);
            if (!value.empty())
                LogStep(context, "register", {target}, "not registered: its FileList value \"" + value +
                                                          "\" is not register, exactly");
        }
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
    const Outcome written =
        LogCall(context, "DllName", {"write ", name, " to ", installed.path}, installed.Write("Main", "DllName", name));
    installed.Flush();
    return written.Succeeded();
}

// Copies the main module under its own name or the first numbered name that
// can be written, and makes the installed toolbar.ini name it. The package's
// own toolbar.ini is left as it is: it names the file the package holds, so
// that the next install from it finds that file. Returns the name the module
// has in the install folder (after the warning, the last numbered name when
// no copy could be made).
std::string CopyMainModule(InstallRun& run, const std::string& original) {
    const SetupContext& context = run.job.context;
    const std::string source = context.programFolder + original;
    for (int attempt = 0; attempt <= kNumberedNames; ++attempt) {
        const std::string name = attempt == 0 ? original : NumberedModuleName(original, attempt);
        const std::string target = context.installFolder + name;
        if (CopyLogged(context, source, target)) {
            // Else the uninstall would unregister another file than this one.
            if (!NameInstalledMainModule(context, name))
                run.job.unfinished.push_back("the name " + name + " in " + context.installFolder + "toolbar.ini");
            return name;
        }
        LogCall(context, "delete", {target}, DeleteFileIfPresent(target));
    }
    const std::string last = NumberedModuleName(original, kNumberedNames);
    WarnAndGoOn(run, "Cannot copy " + last, InstallOutcome::FileNotCopied);
    return last;
}

// Copies what makes the install removable: toolbar.ini and the program, which
// the uninstall entry names. False when the install folder lacks either
// afterwards (an older copy there will do): the install ends, with nothing
// registered that no uninstall could remove.
bool CopyProgramAndSettings(InstallRun& run) {
    const SetupContext& context = run.job.context;
    const std::string settings = context.installFolder + "toolbar.ini";
    const std::string program = context.installFolder + context.programFileName;
    if (!CopyLogged(context, context.programFolder + "toolbar.ini", settings))
        WarnAndGoOn(run, "Cannot copy toolbar.ini", InstallOutcome::FileNotCopied);
    if (!CopyLogged(context, context.programFolder + context.programFileName, program))
        WarnAndGoOn(run, "Cannot copy " + context.programFileName, InstallOutcome::FileNotCopied);
    return LogChoice(context, "uninstall", {program, " with ", settings}, IsFile(program) && IsFile(settings),
                     "in place", "missing: the install ends before registering anything");
}

// Copies the rest of the package into the install folder: the name the main
// module has there, or nullopt when the install ends here.
std::optional<std::string> CopyPackageFiles(InstallRun& run, const std::string& mainModuleName) {
    const SetupContext& context = run.job.context;
    const std::string cacheFolder = InstallCacheFolder(context);
    const bool freshCache = !IsFolder(cacheFolder);
    if (freshCache)
        LogCall(context, "Cache folder", {"create ", cacheFolder}, CreateFolderTree(cacheFolder));
    // The bundle's files follow FileList's: a file FileList brings is the one used.
    if (!CopyFileList(run.job, freshCache) || !CopyBundleFiles(run.job)) return std::nullopt;
    CopyLogged(context, context.programFolder + "gzip.exe", context.installFolder + "gzip.exe");
    return CopyMainModule(run, mainModuleName);
}

// Makes the install folder where it is missing; false (after the warning)
// when it is not there afterwards.
bool MakeInstallFolder(const JobRun& job) {
    const SetupContext& context = job.context;
    if (!IsFolder(context.installFolder))
        LogCall(context, "install folder", {"create ", context.installFolder},
                CreateFolderTree(context.installFolder));
    if (IsFolder(context.installFolder)) return true;
    Warn(job, "Can not create the folder " + context.installFolder);
    return false;
}

// Before the first registration (FileList's), the program that removes the
// toolbar and its entry in the list of installed programs are put in place,
// so that an install stopped anywhere after it can be removed from the list.
// The install's outcome when it ends here; nullopt when it goes on.
std::optional<InstallOutcome> MakeRemovable(InstallRun& run) {
    JobRun& job = run.job;
    const SetupContext& context = job.context;
    // A deletion still pending would remove this install at the next start.
    if (!CancelDeferredDeletion(job)) {
        TellWhatIsLeft(job, "Run the setup again after the next start of Windows.");
        return InstallOutcome::StepsLeft;
    }
    if (!context.switches.noCopy && !CopyProgramAndSettings(run)) return run.worst;
    if (WriteUninstallEntry(job, FolderSizeInKilobytes(context.installFolder))) return std::nullopt;
    TellWhatIsLeft(job, "The toolbar is not installed: without that entry it could not be removed.");
    return MoreSerious(run.worst, InstallOutcome::StepsLeft);
}

// Registers the main module in process and, when it is registered, writes
// the installed version; unless -noregister.
void RegisterMainModule(InstallRun& run, const std::string& mainModuleName, const std::string& newVersion) {
    const SetupContext& context = run.job.context;
    if (context.switches.noRegister) return;
    const std::string mainModule = context.installFolder + mainModuleName;
    const ModuleCall registered = RegisterModule(mainModule);
    const std::string cause =
        !registered && Logging(context) ? ModuleFailureCause(mainModule, "DllRegisterServer", registered) : "";
    if (!LogCall(context, "register main module", {mainModule, cause}, registered.outcome))
        WarnAndGoOn(run, "Cannot register " + mainModuleName + (registered.comFailed ? kComFailureCause : ""),
                    InstallOutcome::RegistrationFailed);
    else
        WriteInstalledVersion(context, newVersion);
}

// How the install went; nullopt when a question was not answered Yes (which
// only a person at the machine can do: unattended, every answer is Yes).
// From the install folder on every step is done as far as it can be, and what
// leaves the toolbar not working or not removable is told at the end.
std::optional<InstallOutcome> Install(InstallRun& run) {
    JobRun& job = run.job;
    const SetupContext& context = job.context;
    if (!InstallFolderIsOurs(job)) return InstallOutcome::InstallFolderNotOurs;
    const std::string newVersion = MainValue(context, "DllVer");
    if (!Confirmed(job, newVersion)) return std::nullopt;
    const JobLock lock(job);
    if (!lock) return InstallOutcome::AlreadyRunning;
    if (!MakeInstallFolder(job)) return InstallOutcome::InstallFolderNotMade;
    if (const std::optional<InstallOutcome> ended = MakeRemovable(run)) return ended;
    std::string mainModuleName = MainValue(context, "DllName");
    if (mainModuleName.empty())
        LogStep(context, "main module", {}, "none: toolbar.ini names no DllName, so the copies below take the "
                                            "package folder itself");
    if (!context.switches.noCopy) {
        std::optional<std::string> copied = CopyPackageFiles(run, mainModuleName);
        if (!copied) {
            // The list shows what the folder holds now.
            WriteUninstallEntrySize(context, FolderSizeInKilobytes(context.installFolder));
            return InstallOutcome::FileNotCopied;
        }
        mainModuleName = *copied;
    }
    // After the copies, so that each command names the installed Cache's file
    // and no registration the package folder, which may be deleted after the
    // install. Each bundle command is the package's own: one that does not
    // start is logged and passed over, and every install starts them all again.
    RegisterBundle(job);
    RegisterMainModule(run, mainModuleName, newVersion);
    // The steps below leave the toolbar working and removable when they fail:
    // they are logged, not told (but for a scanner registered without its
    // marker, which a rerun of the install finishes).
    WriteToolbarClassName(context, MainValue(context, "MenuName"));
    WriteFirstSettings(context, MainValue(context, "ConfigCode", "0"), MainValue(context, "AddOpt"));
    WriteUninstallEntrySize(context, FolderSizeInKilobytes(context.installFolder));
    InstallScannerModule(job);
    OpenInstalledPage(job);
    TellWhatIsLeft(job);
    return MoreSerious(run.worst, job.unfinished.empty() ? InstallOutcome::Installed : InstallOutcome::StepsLeft);
}

// The process's exit code: 0, but for an unattended install the outcome's,
// with its line in `logFile`.
int ExitCodeOf(const JobOptions& options, std::optional<InstallOutcome> outcome, const std::string& logFile) {
    if (options.speech == Speech::Shown || !outcome) return 0;
    const int exitCode = SilentExitCode(*outcome);
    AppendLogLine(logFile, "-install", "exit code", {std::to_string(exitCode)}, DescribeOutcome(*outcome));
    return exitCode;
}

// What the command line asks (core/job_switches.h): -silent is unattended.
JobOptions ReadInstallOptions(const CommandLine& commandLine) {
    JobOptions options;
    options.switches = ReadJobSwitches(Job::Install, commandLine.arguments);
    if (options.switches.silent) options.speech = Speech::Unattended;
    return options;
}

}  // namespace

int InstallToolbar(const CommandLine& commandLine, const DeskUser& deskUser) {
    const JobOptions options = ReadInstallOptions(commandLine);
    const std::optional<SetupContext> context = LoadEnvironment(commandLine, options, deskUser);
    if (!context) {
        LogUnloadedContext(commandLine, options);
        const std::string logFile = ReadLogFileSetting(commandLine, options);
        TellWithoutContext(commandLine, logFile, options.speech, "Cannot start installation process!", "Setup", false);
        return ExitCodeOf(options, InstallOutcome::PackageUnreadable, logFile);
    }
    LogStart(*context);
    InstallRun run{JobRun{*context, options.speech, kClosingTexts}};
    const std::optional<InstallOutcome> outcome = Install(run);
    const int exitCode = ExitCodeOf(options, outcome, context->logFile);
    LogEnd(*context);
    return exitCode;
}
