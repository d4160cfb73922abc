// Deletion of a folder tree that never reaches outside the folder.
#pragma once
#include <string>

// Deletes every file below `folder` and then the folders, deepest first, the
// given folder last. Refuses folders that IsDeletableFolder refuses. Read-only
// files stay, and so do their folders; folders whose names begin with a dot
// are neither entered nor removed. Never enters or removes a link (any reparse
// point) and never works on a folder that is itself a link, so nothing outside
// `folder` is touched. Silent.
void DeleteFolderTree(const std::string& folder);
