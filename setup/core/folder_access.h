// Who may change a folder, from its owner and access list: the rules that
// decide whether a folder is one that only administrators can change, for
// what must not be redirected (the system's own deletion at boot, which
// deletes whatever a path names then) or taken first by someone else (the
// run lock). Pure: no Windows header; the shell reads the security descriptor
// through a handle (folder_security.h).
#pragma once
#include <cstdint>
#include <string_view>

enum class AccessEntryKind { Allow, Deny, Other };

// One entry of a folder's access list, as the system stores it.
struct AccessEntry {
    AccessEntryKind kind = AccessEntryKind::Allow;
    bool inheritOnly = false;  // applies to what is created inside, not to the folder
    std::uint32_t mask = 0;    // the access rights it grants or denies
    std::string_view trustee;  // the SID's bytes
};

// What the folder must keep to administrators.
enum class FolderRole {
    Tree,      // a folder whose content counts: nobody else may add to it either
    Ancestor,  // a folder above it: nobody else may rename, delete or replace what it holds
};

// Whether `sid` (a SID's bytes) is the system's, the administrators', the
// system's installer's (TrustedInstaller) or `ownUser`'s: the running
// administrator's own SID ("" when the program is no administrator's; Wine
// owns every folder by its one user, an administrator).
bool IsAdministratorsSid(std::string_view sid, std::string_view ownUser);

// Whether `entry` lets others than administrators change the folder as
// `role` needs. Entries that deny are passed over (an allow of the same
// rights elsewhere is still counted), and an entry of any other kind that
// applies to the folder counts as a grant to someone else: the answer errs
// towards "yes". A folder is theirs alone when its owner is an
// administrator's, it has an access list (none lets everyone do
// everything), and no entry of it lets others change it.
bool EntryLetsOthersChange(const AccessEntry& entry, FolderRole role, std::string_view ownUser);
