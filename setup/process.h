// Programs the setup program starts: hidden and waited for, or shown and left
// running. (Pages and browsers go through the desktop's shell: browser.h.)
#pragma once
#include <string>

#include "win32/handles.h"
#include "win32/outcome.h"

// How a program run and waited for ended: `ran` fails, with the system's
// error, when it could not be started or its exit code could not be read.
struct ProgramExit {
    Outcome ran;
    unsigned long code = 0;
};

// Runs `program` (a full path: no search finds another program of its name)
// through the shell ("open", hidden) and waits for it to end.
ProgramExit RunHiddenAndWait(const std::string& program, const std::string& parameters);

// Starts `command` without waiting, its window shown as `show` says (SW_SHOW,
// SW_HIDE), as WinExec would (a bare program name is searched for as the
// system searches a command line's program); with `program` (a full path),
// that file is started and given `command` as its command line. Whether the
// system started it, and if not why. A command too long
// for a command line is not started: the system refuses it, and Wine would
// start it cut short. With `process`, that receives the started program's
// process handle, for a wait.
Outcome StartCommand(const std::string& command, int show, const std::string& program = {},
                     UniqueKernelHandle* process = nullptr);
