// The -install job: installs the toolbar from the folder the program lies in.
#pragma once
#include "context.h"

// Loads the setup context, installs, and releases it again. -silent: no
// window of any kind (Speech::Unattended); -log "<path>": the log in place of
// toolbar.ini's [Settings] LogFile. The process's
// exit code: 0, but under -silent the code of how the install went
// (SilentExitCode). `deskUser` (FindDeskUser) chooses whose per-user
// settings it writes.
int InstallToolbar(const CommandLine& commandLine, const DeskUser& deskUser);
