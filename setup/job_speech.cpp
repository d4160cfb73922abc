/*
 * Logs a warning before its box opens; the context's speech, or the options' when no context was
 * loaded, decides whether the box is shown.
 */
#include "job_speech.h"

#include <windows.h>

#include "message_box.h"
#include "setup_log.h"

namespace {

const char kCaption[] = "Setup";
const char kNotShown[] = "not shown: silent install";

}  // namespace

void Warn(const SetupContext& context, const std::string& text) {
    const bool shown = context.speech == Speech::Shown;
    LogStep(context, "message", {text}, shown ? "shown" : kNotShown);
    if (shown) ShowMessage(text, kCaption, MB_OK | MB_ICONWARNING);
}

bool AskYes(const SetupContext& context, std::string_view key, const std::string& question) {
    if (context.speech == Speech::LoggedOnly) {
        LogStep(context, "question", {key}, "answered Yes without asking: silent install");
        return true;
    }
    // The answer is logged after the box closes; a result other than IDYES, such as 0 for a box
    // that failed, is No.
    return LogAnswer(context, key, ShowMessage(question, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES);
}

void TellUnloaded(const CommandLine& commandLine, const JobOptions& options, const std::string& text) {
    const bool shown = options.speech == Speech::Shown;
    // With no context to hold it, the log's path is looked up from the command line and options.
    AppendLogLine(ReadLogFileSetting(commandLine, options), commandLine.Argument(1), "message", {text},
                  shown ? "shown" : kNotShown);
    if (shown) ShowMessage(text, kCaption, MB_OK);
}
