// Deletion of a folder tree that never reaches outside the folder.
#pragma once
#include <string>

#include "win32/outcome.h"

// Deletes every file below `folder` and then the folders, deepest first, the
// given folder last. Refuses folders that IsDeletableFolder refuses, a
// `folder` that is no folder, and one that is itself a link (a reparse point).
//
// Each file and folder is opened as an entry of its own, and deleted through
// that same handle only when the system resolves the handle to the very place
// the walk reached: below the root's own resolved path, so a root reached
// through a mounted folder or another drive letter still works. An entry that
// resolves anywhere else is a link, and stays with its parent folders; a
// folder that is a link (or carries the reparse-point attribute) is neither
// entered nor removed. A file link that the system opens as an entry of its
// own, resolving to the walked place, goes itself; its target never does.
//
// Read-only files stay, and so do their folders; folders whose names begin
// with a dot are neither entered nor removed. Silent: what cannot be deleted
// stays.
void DeleteFolderTree(const std::string& folder);

// Has the system delete the tree at its next start, for when no program can be
// left to run DeleteFolderTree then: every file, then the folders, deepest
// first, the given folder last (the system removes them in that order). The
// same guards as DeleteFolderTree: refused folders, links and folders whose
// names begin with a dot are left out, and so are their parents. Success when
// every entry was handed over.
Outcome ScheduleFolderTreeDeletionAtNextStart(const std::string& folder);
