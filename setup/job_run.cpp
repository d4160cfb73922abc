/*
 * Writes each message to the log before a box can hold the program, and lets the job's Speech
 * decide whether that box appears. Steps gathered in the JobRun during the work are told by one
 * closing message, composed from its two lists and its ClosingTexts. TellWithoutContext needs no
 * JobRun and takes its log file and speech from the caller.
 */
#include "job_run.h"

#include <windows.h>

#include "message_box.h"
#include "setup_log.h"

namespace {

const char kCaption[] = "Setup";

// Whether a message is shown, and what its log line says of it.
std::string_view MessageFate(Speech speech) {
    switch (speech) {
        case Speech::Shown: return "shown";
        case Speech::LoggedOnly: return "not shown: no -prompt";
        case Speech::Unattended: break;
    }
    return "not shown: silent install";
}

void TellLeft(const JobRun& job, std::string_view step, const UnfinishedWork& steps, const char* opening,
              std::string_view closing) {
    LogStep(job.context, step, {std::to_string(steps.size()), " steps"}, closing);
    Warn(job, ComposeUnfinishedMessage(opening, steps, closing));
}

}  // namespace

void Warn(const JobRun& job, const std::string& text) {
    LogStep(job.context, "message", {text}, MessageFate(job.speech));
    if (job.speech == Speech::Shown) ShowMessage(text, kCaption, MB_OK | MB_ICONWARNING);
}

bool AskYes(const JobRun& job, std::string_view key, const std::string& question) {
    if (job.speech != Speech::Shown) {
        LogStep(job.context, "question", {key}, "answered Yes without asking: silent install");
        return true;
    }
    // Only IDYES counts as Yes: a box that could not be shown returns 0 and so answers No.
    return LogAnswer(job.context, key, ShowMessage(question, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES);
}

bool OpensWindows(const JobRun& job) { return job.speech != Speech::Unattended; }

void TellWhatIsLeft(JobRun& job, std::string_view rerun) {
    const ClosingTexts& texts = job.closing;
    // With `texts.leftovers` null, as in the install, a lone leftover also lands in `unfinished`;
    // the install reads that list afterwards and counts it as StepsLeft.
    if (!job.unfinished.empty() || (!job.leftovers.empty() && !texts.leftovers)) {
        // The leftovers are told with the rest, after it. Moved one by one:
        // the vector's own move of a single string serves here too.
        for (std::string& leftover : job.leftovers) job.unfinished.push_back(std::move(leftover));
        job.leftovers.clear();
        return TellLeft(job, "unfinished", job.unfinished, texts.unfinished, rerun.empty() ? texts.rerun : rerun);
    }
    // Reached only with `unfinished` empty; when both lists are empty, nothing is logged or shown.
    if (!job.leftovers.empty()) TellLeft(job, "left", job.leftovers, texts.leftovers, texts.nothingToRerun);
}

void TellWithoutContext(const CommandLine& commandLine, const std::string& logFile, Speech speech,
                        const std::string& text, const char* caption, bool warningIcon) {
    AppendLogLine(logFile, commandLine.Argument(1), "message", {text}, MessageFate(speech));
    if (speech == Speech::Shown) ShowMessage(text, caption, MB_OK | (warningIcon ? MB_ICONWARNING : 0));
}
