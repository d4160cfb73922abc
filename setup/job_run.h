// One run of the install or the uninstall: how it speaks to the person at the
// machine, and what it could not do, told once at its end. Every message gets
// its line in the log, saying whether it was shown.
#pragma once
#include <string>
#include <string_view>

#include <vector>

#include "context.h"
#include "core/unfinished_work.h"
#include "win32/handles.h"

// The texts of a job's closing message.
struct ClosingTexts {
    const char* unfinished;      // opens the list of steps a rerun finishes
    const char* rerun;           // how to finish them
    const char* leftovers;       // opens the list of steps no rerun would do better; null: the job has none
    const char* nothingToRerun;  // closes that list
};

struct JobRun {
    JobRun(const SetupContext& context, Speech speech, const ClosingTexts& closing)
        : context(context), speech(speech), closing(closing) {}

    const SetupContext& context;
    const Speech speech;
    const ClosingTexts& closing;
    UnfinishedWork unfinished;  // what a rerun finishes (keeps the uninstall's entry)
    UnfinishedWork leftovers;   // what no rerun would do better: told, nothing asked
    // The system's registration tool started without waiting (the bundle's
    // standard commands): the job's end waits for them before its lock goes
    // (run_lock.h), so that none undoes what a later run registers. Filled by
    // steps that otherwise only read the job.
    mutable std::vector<UniqueKernelHandle> startedRegistrations;
};

// A warning with the OK button and the warning icon, caption "Setup".
void Warn(const JobRun& job, const std::string& text);

// A Yes/No question with the question icon, named in the log by its
// toolbar.ini key; whether it was answered Yes. Unattended, nobody is asked:
// the answer is Yes, as the person who started the install would give it.
bool AskYes(const JobRun& job, std::string_view key, const std::string& question);

// Whether the job may open windows of other programs (pages, bundle commands):
// all but an unattended install.
bool OpensWindows(const JobRun& job);

// The closing message, when anything is left: the unfinished steps (the
// leftovers moved after them) with `rerun` (the job's own when empty), or
// else the leftovers alone, asking for nothing.
void TellWhatIsLeft(JobRun& job, std::string_view rerun = {});

// A message of the password dialogs, shown with or without -prompt, as the
// password dialog itself is (OK button, `caption`, no icon); logged as every
// message is.
void TellFromPasswordDialog(const SetupContext& context, const std::string& text, const char* caption);

// The message of a job without a context (one whose context could not be
// loaded, or -df): a line of the job named by argument 1 in `logFile` ("" for
// none), and a box with `caption`, the OK button and, when `warningIcon`, the
// warning icon, shown as `speech` says.
void TellWithoutContext(const CommandLine& commandLine, const std::string& logFile, Speech speech,
                        const std::string& text, const char* caption, bool warningIcon);
