// The rules of the lock that keeps the install, the uninstall and the -df job
// of one install folder from running at once: the lock file's name, made from
// the folder, and which folder may hold it. Pure: no Windows header.
#pragma once
#include <cstdint>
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

// One entry of a folder's access list, as the system stores it.
struct AccessEntry {
    bool allows = true;        // an allowing entry; denying ones only take rights away
    bool inheritOnly = false;  // it applies to what the folder holds, not to the folder
    std::uint32_t mask = 0;    // the rights it gives
    std::string_view trustee;  // the SID's bytes
};

// Whether `sid` (a SID's bytes) is the system's, the administrators', the
// system's installer's (TrustedInstaller) or `ownUser`'s: the running
// administrator's own SID (Wine owns every folder by its one user, an
// administrator). Only they may write where the lock lies: a standard user
// who could make, replace or delete a file there could take the lock first.
bool IsTrustedSid(std::string_view sid, std::string_view ownUser);

// Whether `entry` lets someone not trusted (IsTrustedSid) make, replace or
// delete an entry of the folder, or change its owner or access list.
bool LetsOthersChange(const AccessEntry& entry, std::string_view ownUser);
