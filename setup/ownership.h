// What is the toolbar's own: the folder the setup program runs from and the
// install folder it writes into. The uninstall changes something only as the
// installed copy, so the settings it trusts (fallback password, password
// server, module names) are always those of the installed toolbar.ini, which
// only administrators can write; the install writes only into a folder that
// no other program holds.
#pragma once
#include "job_run.h"

// Whether the running program lies in the install folder, as the system
// resolves both (their final paths, through handles: short names, links and
// ".." parts resolved). When it does not, or either folder cannot be opened,
// the job is told to remove the toolbar from the list of installed programs
// (shown with -prompt, logged always) and must change nothing.
bool RunsAsInstalledCopy(const JobRun& job);

// Whether the install folder is this toolbar's, before anything is written
// there: it does not exist yet, or it holds the toolbar.ini of an install
// with this module key (any letter case), or it holds nothing but names this
// package installs (the program, toolbar.ini, gzip.exe, the main module and
// its numbered names, the FileList names, the farewell page's copy, Cache),
// so that an earlier install of the toolbar, finished, stopped halfway or
// partly deleted at a start, is installed over. When not, a warning names
// the folder.
bool InstallFolderIsOurs(const JobRun& job);
