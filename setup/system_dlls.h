// What the setup program loads and starts, and from where. It runs as
// administrator from folders that others can write: the unpacked package,
// often in a downloads folder, and at the next start its copy in the user's
// temporary folder. Windows looks for a DLL that is not on its list of known
// DLLs in the program's own folder first (and in the working folder), so a DLL
// of a system name put there would run with the program's rights. Hence:
//
// - the program imports only known DLLs (tests/checks/check-known-dlls.sh
//   fails the build otherwise), which the system maps from its own folder;
// - its entry point, before the C runtime starts, restricts the search of
//   every DLL loaded later to the system folder (RestrictDllSearch);
// - the other system DLLs it uses (version.dll, wininet.dll) are loaded by the
//   system folder's full path when first needed (LoadSystemDll; the program
//   links no import library of theirs);
// - the toolbar's own modules are loaded by their full path, with their own
//   folder and the system folder searched for the DLLs they need, never the
//   program's folder (LoadToolbarModule);
// - system programs are started by the system folder's full path
//   (SystemFolderPath).
#pragma once
#include <windows.h>

#include <string>

#include "win32/outcome.h"

// Restricts the DLL search of this process to the system folder, with
// SetDefaultDllDirectories where the system has it (Windows 8 and later,
// Vista and 7 with the update KB2533623); elsewhere SetDllDirectory("")
// takes the working folder out of the search, and every DLL the program
// loads itself is named by full path. The first call of the program's entry
// point: it uses neither the C runtime nor anything that needs its start-up.
void RestrictDllSearch();

// The system folder + "\" + `name`, UTF-8; "" when the system names no folder.
// A 32-bit program under 64-bit Windows is given the 32-bit programs for it.
std::string SystemFolderPath(const char* name);

// Loads a module of the toolbar by its full path (UTF-8). The DLLs it needs
// are looked for in its own folder, then in the system folder
// (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32); never in
// the setup program's folder (the package folder, at an install) or the
// working folder. Without those flags (Vista and 7 without KB2533623),
// LOAD_WITH_ALTERED_SEARCH_PATH: the module's folder, the system folders and
// PATH. Null on failure, with the system's error as the thread's last error.
HMODULE LoadToolbarModule(const std::string& path);

// The system DLLs the program loads itself, not being known DLLs.
enum SystemDll { kVersionDll, kWininetDll, kSystemDllCount };

// Loads `dll` by the system folder's full path (once; it stays loaded), its
// own dependencies looked for in the system folder, and makes its functions
// callable. Call it before any function of the DLL: until it succeeds, they
// are not there. The loader's error when the DLL or a function is missing.
Outcome LoadSystemDll(SystemDll dll);
