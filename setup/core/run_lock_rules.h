// The rules of the lock that keeps the install, the uninstall and the -df job
// of one install folder from running at once: the lock file's name, made from
// the folder. (Which folder may hold it: folder_access.h, FolderRole::Tree.)
// Pure: no Windows header.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// What tells folders apart: `resolvedFolder` (UTF-8, as the system resolves
// the folder, already upper-cased by the system's rule) with its "\\?\"
// prefix taken off, its trailing backslashes dropped and the letters a..z
// raised again. Two folders are one when their keys are equal.
std::string FolderKey(std::string_view resolvedFolder);

// The lock file's name for an install folder: "kestrova-setup-" + 16 hex
// digits + ".lock", from a 64-bit FNV-1a hash of its FolderKey. So every way
// of writing one folder gives one name, and the name holds no backslash.
std::string RunLockFileName(std::string_view resolvedFolder);
