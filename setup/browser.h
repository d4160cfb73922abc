// What the setup program hands to the user's browser, or takes from it: the
// installed page, the farewell page, and the toolbar's cookies.
#pragma once
#include <string>

#include "job_run.h"
#include "win32/outcome.h"

// Starts `file` with `parameters` as the user at the desk, through the
// desktop's shell (desktop_shell.h), never with this program's rights; a
// failure when there is no such way (no desktop shell; running as SYSTEM).
Outcome OpenAsDeskUser(const SetupContext& context, const char* verb, const std::string& file,
                       const std::string& parameters, int show);
// The log's outcome of OpenAsDeskUser: `handedTo` when it opened, or else
// why nothing was opened.
std::string OpenedOutcome(const SetupContext& context, const Outcome& opened, const char* handedTo);
// With -prompt (the job's speech Shown), tells that `page` could not be opened.
void TellPageNotOpened(const JobRun& job, const std::string& page);

// Hands `page`, unchanged, to the program of the default browser command
// (HKCR htmlfile\shell\open\command: its first text in double quotes), as
// the desk's user; `opened` says how that went. False when no such command,
// or no quoted program in it, is registered.
bool OpenInDefaultBrowser(const SetupContext& context, const std::string& page, Outcome& opened);

// The package's InstalledPage, in the default browser or else with the
// shell, as the desk's user; an unattended install opens nothing, and where
// the desk's shell cannot be used the log says so.
void OpenInstalledPage(const JobRun& job);

// The farewell page: the user's own (base key "unpage") or else, without
// -nopage, the package's UninstalledPage; a bare file name is a page of the
// install folder's Cache, copied beside Cache first, so that it outlives the
// deletion of Cache. It opens in the browser program the toolbar recorded (base key
// "IE"), or else with the shell, as the desk's user; where that is not
// possible it is not opened (told with -prompt).
void OpenFarewellPage(const JobRun& job);

// Expires the toolbar's cookies (<module key>_id and _visible, in lower case)
// of the site the toolbar recorded (base key "HomeUrl"). A cookie that cannot
// be expired (an address the cookie store refuses, or the store of another
// user at the desk, which this program cannot reach) is a leftover of `job`:
// it keeps nothing of the toolbar active.
void ExpireToolbarCookies(JobRun& job);
