// The one way the install speaks to the person at the machine: message boxes
// without an owner window and with the caption "Setup", or, for an unattended
// install (Speech::LoggedOnly), no window at all and the log instead. Each
// message also gets its line in the log, saying whether it was shown.
#pragma once
#include <string>
#include <string_view>

#include "context.h"

// A warning with the OK button and the warning icon.
void Warn(const SetupContext& context, const std::string& text);

// A Yes/No question with the question icon, named in the log by its
// toolbar.ini key; whether it was answered Yes. Unattended, nobody is asked:
// the answer is Yes, as the person who started the install would give it.
bool AskYes(const SetupContext& context, std::string_view key, const std::string& question);

// The message of a job whose context could not be loaded (OK button, no icon),
// to the log that `options` or toolbar.ini asks for.
void TellUnloaded(const CommandLine& commandLine, const JobOptions& options, const std::string& text);
