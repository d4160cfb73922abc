// The folder guards of the deletion code: which folders the tree deletion and
// the -df mode may work on. Pure: no Windows header. Paths are UTF-8 texts in
// drive-letter form; nothing here asks the file system.
#pragma once
#include <string_view>

// Whether the -df mode may hand `path` to the tree deletion: at least 9
// characters, and "progra" (any case) followed at or after it by a backslash.
bool IsProgramFolderPath(std::string_view path);

// Whether the tree deletion may work on `path`: at least two folder names
// below a drive root ("X:\"), both beginning with a letter, digit or "_".
bool IsDeletableFolder(std::string_view path);

// `path` without a "\\?\" or "\\.\" prefix, for the system's path
// resolution; `prefixed` tells whether there was one. The system takes a
// "\\?\" path as written (".." parts and trailing dots kept), so it names the
// place its resolution finds only when it is resolved already.
std::string_view WithoutNamespacePrefix(std::string_view path, bool& prefixed);
