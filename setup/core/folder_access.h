// Whether a folder's access list leaves it to administrators alone, for the
// system's own deletion at the next start: it deletes whatever each path it
// was given names by then, so every folder on the way must be one that nobody
// else can change. Pure: no Windows header; the shell reads the security
// descriptor and says which trustees are administrators' (SYSTEM,
// Administrators, TrustedInstaller, and this elevated program's own user).
#pragma once
#include <cstdint>

enum class AccessEntryKind { Allow, Deny, Other };

struct AccessEntry {
    AccessEntryKind kind = AccessEntryKind::Allow;
    bool inheritOnly = false;   // applies to what is created inside, not to the folder
    bool trusteeIsAdministrators = false;
    std::uint32_t mask = 0;     // the access rights it grants or denies
};

// Where the folder lies on the path of what is deleted.
enum class FolderRole {
    Tree,      // the folder whose tree is deleted: nobody else may add to it either
    Ancestor,  // a folder above it: nobody else may rename, delete or replace what it holds
};

// Whether `entry` of a folder's access list lets others than administrators
// change the folder as `role` needs. Entries that deny are passed over (an
// allow of the same rights elsewhere is still counted), and any other kind of
// entry that applies to the folder counts as a grant to someone else: the
// answer errs towards "yes". A folder is theirs alone when its owner is an
// administrator's, it has an access list (none lets everyone do everything),
// and no entry of it lets others change it.
bool EntryLetsOthersChange(const AccessEntry& entry, FolderRole role);
