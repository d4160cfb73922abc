// Deletion of a folder tree, and the -df mode that runs it at the next system start.
#pragma once
#include <string>

// Deletes every file below `folder` and then the folders, deepest first, the
// given folder last. Refuses folders that IsDeletableFolder refuses. Never
// enters or removes a link (any reparse point) and never works on a folder
// that is itself a link, so nothing outside `folder` is touched. Silent.
void DeleteFolderTree(const std::string& folder);

// The -df mode: deletes the folder named by argument 2 when it is a program
// folder; with -prompt, says so when it is refused.
void RunDeferredDelete();
