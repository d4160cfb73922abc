// What the setup program hands to the user's browser, or takes from it: the
// installed page, the farewell page, and the toolbar's cookies.
#pragma once
#include <string>

#include "job_run.h"

// Hands `page`, unchanged, to the program of the default browser command
// (HKCR htmlfile\shell\open\command: its first text in double quotes). False
// when no such command, or no quoted program in it, is registered.
bool OpenInDefaultBrowser(const std::string& page);

// The package's InstalledPage, in the default browser or else with the
// shell; an unattended install opens nothing.
void OpenInstalledPage(const JobRun& job);

// The farewell page: the user's own (base key "unpage") or else, without
// -nopage, the package's UninstalledPage; a bare file name is a page of the
// install folder's Cache, copied beside Cache first, so that it outlives the
// deletion of Cache. It opens in the browser program the toolbar recorded (base key
// "IE"), or else with the shell.
void OpenFarewellPage(const SetupContext& context);

// Expires the toolbar's cookies (<module key>_id and _visible, in lower case)
// of the site the toolbar recorded (base key "HomeUrl"). A cookie that cannot
// be expired (an address the cookie store refuses) is a leftover of `job`: it
// keeps nothing of the toolbar active.
void ExpireToolbarCookies(JobRun& job);
