// The system's own deletion at its next start (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT, kept in PendingFileRenameOperations): it runs
// at boot, before anyone logs on, with no prompt, and deletes whatever each
// path it was given names by then, without the checks of the -df job. Hence:
// a folder is handed to it only when nobody but administrators can change the
// folder or anything on its way; and since no call takes such a deletion
// back, an install takes back those of the paths it writes itself, by editing
// the list that other programs write too.
#pragma once
#include <string>
#include <vector>

#include "win32/outcome.h"

// Why others than administrators (SYSTEM, Administrators, the system's
// installer, and this program's own user when it runs as an administrator)
// could change `folder` as the system resolves it, or rename or replace it or
// a folder above it; null when nobody else can: every owner is theirs and no
// access entry gives anyone else such rights. The answer is for the log.
const char* WhyOthersCanChangeFolder(const std::string& folder);

// Takes back every operation pending until the next start whose source is one
// of `folders` or lies inside one, compared as the system resolves paths (any
// case, short or long names, "\??\" forms). The list is read again just
// before it is written, and every other pair stays exactly as stored.
// `takenBack` counts the pairs removed; a failure leaves the list as it was.
Outcome TakeBackPendingOperationsIn(const std::vector<std::string>& folders, int& takenBack);
