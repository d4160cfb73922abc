// The folder the setup file's archive is extracted into: a new folder under
// %SystemRoot%\Temp (not the user's temporary folder, whose entries the
// user's unelevated programs may move), named by 128 random bits, which only
// SYSTEM and Administrators may enter or change. Its access list is given
// when it is made and protected from inheritance, and what is made inside
// inherits it; so nobody but an administrator can put a file or a link there.
#pragma once
#include <windows.h>

#include <string>

#include "win32/handles.h"
#include "win32/outcome.h"

struct LocalMemoryTraits {
    static PSECURITY_DESCRIPTOR Invalid() { return nullptr; }
    static void Close(PSECURITY_DESCRIPTOR memory) { LocalFree(memory); }
};
using UniqueSecurityDescriptor = UniqueHandle<PSECURITY_DESCRIPTOR, LocalMemoryTraits>;

// The access the folder is made with: full control for SYSTEM and
// Administrators, inherited by the files and folders inside, nothing inherited
// from above. Null (and the system's error as the last error) when it cannot be made.
UniqueSecurityDescriptor PrivateFolderAccess();

struct PrivateFolder {
    std::string path;  // with "\" at the end; "" when none was made
    Outcome made;
};

PrivateFolder MakePrivateFolder();

// Deletes the folder's tree, never entering or deleting a link; what is still
// in use after five seconds (or otherwise refused) is handed to the next start
// of the system. "" when
// all is gone or handed over, else the first path neither could take;
// `waitedMs`: how long it waited for files in use.
std::string RemovePrivateFolder(const std::string& folder, bool& handedToNextStart, int& waitedMs);
