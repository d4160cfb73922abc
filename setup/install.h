// The -install job: installs the toolbar from the folder the program lies in.
#pragma once
#include "context.h"

// What the install's command line asks: -silent (no window; see Speech) and
// -log "<path>" (the log in place of toolbar.ini's [Settings] LogFile).
JobOptions ReadInstallOptions(const CommandLine& commandLine);

// Loads the setup context, installs, and releases it again. The process's
// exit code: 0, but under -silent the code of how the install went
// (SilentExitCode).
int InstallToolbar(const CommandLine& commandLine);
