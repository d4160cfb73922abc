// The rules of the lock that keeps the install, the uninstall and the -df job
// of one install folder from running at once: the lock file's name, made from
// the folder, and which folder may hold it. Pure: no Windows header.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lock file's name for an install folder: "kestrova-setup-" + 16 hex
// digits + ".lock", from a 64-bit FNV-1a hash of `resolvedFolder` (UTF-8, as
// the system resolves the folder, already upper-cased by the system's rule)
// with its "\\?\" prefix taken off, its trailing backslashes dropped and the
// letters a..z raised again. So every way of writing one folder gives one
// name, and the name holds no backslash.
std::string RunLockFileName(std::string_view resolvedFolder);

// One entry of a folder's access list, its trustee as a SID's text form ("S-1-5-18").
struct AccessEntry {
    bool allows = true;        // an allowing entry; denying ones only take rights away
    bool inheritOnly = false;  // it applies to what the folder holds, not to the folder
    std::uint32_t mask = 0;    // the rights it gives
    std::string trustee;
};

// Why someone other than the system, the administrators, the system's
// installer and `ownUser` (the running administrator's own SID; Wine owns
// every folder by its one user, an administrator) could make, replace or
// delete a file in a folder owned by `owner` with the access list `entries`
// (`hasList` false: no list, everyone may do anything), or change who may:
// the folder then cannot hold the lock, which a standard user could take
// first. nullptr when only they can.
const char* WhyNotAdministratorsOnly(std::string_view owner, bool hasList, const std::vector<AccessEntry>& entries,
                                     std::string_view ownUser);
