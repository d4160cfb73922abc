// The user at the desk and the desktop's shell of this program's session.
//
// The setup program runs as administrator. When a child with a standard
// account needs it, a parent types an administrator's name and password into
// the consent prompt in the child's session: the program then runs as the
// parent, and HKEY_CURRENT_USER is the parent's hive, and a program it starts
// runs as the parent, with administrator rights, on the child's desktop. The
// toolbar's settings belong to the user at the desk: the user of the process
// that owns the session's desktop shell. And whatever a page or a browser is
// started for goes through that shell, so that it runs as that user,
// unelevated.
#pragma once
#include <string>

#include "win32/outcome.h"

enum class DeskUserKind {
    ThisProgramsUser,  // the desktop's user runs this program: HKEY_CURRENT_USER is theirs
    AnotherUser,       // another user's desktop (a parent's password typed in a child's session)
    NoDesktopShell,    // no shell in this session (a deployment tool, the shell restarting)
    LocalSystem,       // running as SYSTEM: a deployment tool, whoever's session it is in
    Untold,            // a desktop shell whose user this program cannot read
};

// Who sits at the desk of this program's session, as found at the job's start.
struct DeskUser {
    DeskUserKind kind = DeskUserKind::ThisProgramsUser;
    std::string sid;  // the desk user's security identifier as text ("S-1-5-21-..."), when told
};

// Asks the session: the window of its desktop shell (GetShellWindow; Wine
// has none and gives it through the shell's window list), its process, and
// that process's user, compared with this program's. Only this program's own
// session counts, never the console's.
DeskUser FindDeskUser();

// Starts `file` with `parameters` (empty: none) through the desktop's shell
// (IShellDispatch2::ShellExecute of its folder view), as the desk's user and
// with the shell's rights, not this program's; `verb` null for the default
// action. Not waited for. A failure when the session has no desktop shell
// or it refuses: nothing is started then.
Outcome StartThroughDesktopShell(const char* verb, const std::string& file, const std::string& parameters,
                                 int show);
