// Who may change a folder, read through a handle on it (the rules in
// core/folder_access.h).
#pragma once
#include <windows.h>

#include "core/folder_access.h"

// Whether others than administrators (SYSTEM, Administrators, the system's
// installer, and this program's own user when it runs as an administrator)
// could change the open `folder` as `role` needs: its owner is someone
// else's, it has no access list, or an entry of it gives someone else such
// rights. True when its security cannot be read.
bool OthersCanChangeFolder(HANDLE folder, FolderRole role);
