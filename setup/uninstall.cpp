#include "uninstall.h"

#include <windows.h>

#include "browser.h"
#include "core/log_line.h"
#include "deferred_delete.h"
#include "job_run.h"
#include "modules.h"
#include "ownership.h"
#include "password/require_pass.h"
#include "process.h"
#include "reporting.h"
#include "run_lock.h"
#include "setup_log.h"
#include "system_records.h"
#include "tree_deletion.h"

namespace {

const ClosingTexts kClosingTexts = {
    "The uninstall could not finish these steps:",
    "Run the uninstall again from the list of installed programs to finish it.",
    "The toolbar is removed; these steps could not be done:",
    "Nothing of the toolbar is active any more: running the uninstall again is not needed.",
};

// What the command line asks (core/job_switches.h): messages only with -prompt.
JobOptions ReadUninstallOptions(const CommandLine& commandLine) {
    JobOptions options;
    options.switches = ReadJobSwitches(Job::Uninstall, commandLine.arguments);
    options.speech = options.switches.prompt ? Speech::Shown : Speech::LoggedOnly;
    return options;
}

// The package's UninstallPrompt, asked only with -prompt: whether the
// uninstall goes on. An address is opened instead, and ends the job.
bool Confirmed(const JobRun& job) {
    if (job.speech != Speech::Shown) return true;
    const std::string question = MainValue(job.context, "UninstallPrompt");
    if (question.rfind("http://", 0) == 0) {
        const Outcome opened = OpenAsDeskUser(job.context, nullptr, question, "", SW_SHOWNORMAL);
        LogStep(job.context, "question", {"UninstallPrompt ", AddressForLog(question)},
                OpenedOutcome(job.context, opened, "handed to the desktop's shell: its default action") +
                    "; the job ends");
        if (!opened) TellPageNotOpened(job, question);
        return false;
    }
    return question.empty() || AskYes(job, "UninstallPrompt", question);
}

// What cannot be deleted now goes with the program folder at the next start.
void DeleteCacheFolder(const SetupContext& context) {
    DeleteFolderTree(InstallCacheFolder(context));
    if (Logging(context))
        LogStep(context, "Cache folder", {"delete ", InstallCacheFolder(context)},
                FolderDeletionOutcome(InstallCacheFolder(context)));
}

// The order keeps the toolbar removable at every instant: the entry in the
// list of installed programs, and the program it names, stay until every
// module is unregistered and every record of the toolbar is gone, and the
// program folder is handed to the next start only when nothing else is left.
// Killed anywhere, the entry's command finishes the job. Refused anywhere, the
// job goes on; only a registration that stays active keeps the entry for a
// rerun. Every other step (reports, cookies, deletions) that fails is told at
// the end without asking for a rerun, which would meet the same.
void Uninstall(JobRun& job) {
    const SetupContext& context = job.context;
    if (!LogChoice(context, "password check", {}, RequirePassword(context), "accepted",
                   "not accepted (wrong, empty or cancelled): the job ends"))
        return;
    if (!Confirmed(job)) return;
    // From here on no other setup of the install folder runs (JobLock).
    const JobLock lock(job);
    if (!lock) return;
    UnregisterBundle(job);

    UnregisterScannerModule(job);
    UnregisterFileListModules(job);
    DeleteInstalledVersion(job);
    ReportUninstall(context);
    ExpireToolbarCookies(job);
    if (!UnregisterMainModule(job)) return;
    OpenFarewellPage(job);
    if (!job.unfinished.empty()) {
        // What running the uninstall again needs stays: the user's settings
        // (where the cookies' site is kept), Cache with the modules and the
        // lists to unregister, and the entry that names the program.
        LogStep(context, "uninstall entry", {"kept with the program folder"}, "a registration is still active");
        return TellWhatIsLeft(job);
    }
    DeleteUserBaseKey(job);
    // The bundle's unregistrations load their modules from Cache.
    WaitForStartedRegistrations(job);
    DeleteCacheFolder(context);
    HandProgramFolderToNextStart(job);
    DeleteUninstallEntry(job);
    TellWhatIsLeft(job);
}

}  // namespace

void UninstallToolbar(const CommandLine& commandLine, const DeskUser& deskUser) {
    const JobOptions options = ReadUninstallOptions(commandLine);
    const std::optional<SetupContext> context = LoadEnvironment(commandLine, options, deskUser);
    if (!context) {
        LogUnloadedContext(commandLine, options);
        TellWithoutContext(commandLine, ReadLogFileSetting(commandLine, options), options.speech,
                           "Cannot start uninstallation process!", "Setup", true);
        return;
    }
    LogStart(*context);
    // The supervisor password is the point of the uninstall: nobody answers it unattended.
    if (context->switches.silent)
        LogStep(*context, "silent", {"-silent"}, "ignored: the uninstall always asks for the supervisor password");
    JobRun job{*context, options.speech, kClosingTexts};
    if (RunsAsInstalledCopy(job)) Uninstall(job);
    LogEnd(*context);
}
