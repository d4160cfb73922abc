// The -uninstall job: after the supervisor password, undo everything the
// install did, report it, and leave the program folder to the next system start.
#pragma once
#include "context.h"

// Loads the setup context, uninstalls, and releases it again. Messages are
// shown only with -prompt. There is no unattended form: -silent is ignored
// (with a line in the log), and the password is always asked. `deskUser`
// (FindDeskUser) chooses whose per-user settings it reads and deletes.
void UninstallToolbar(const CommandLine& commandLine, const DeskUser& deskUser);
