// Registration of the toolbar's self-registering modules: through regsvr32.exe,
// through their entry points in this process, through the bundle list of
// commands, and the shared scanner module with its marker key. Nothing here
// shows a message.
#pragma once
#include <string>

#include "core/version_text.h"  // CompareVersionText

// Runs `program` through the shell ("open", hidden) and waits for it to end.
// Its exit code; -1 when it cannot be started or its exit code cannot be read.
int RunHiddenAndWait(const std::string& program, const std::string& parameters);

// Loads the module, calls DllRegisterServer / DllUnregisterServer and unloads
// it again in every case. True only when the entry point returned zero; a
// missing module or entry point, any other status (S_FALSE too) and an error
// raised inside the call are failures.
bool RegisterModule(const std::string& path);
bool UnregisterModule(const std::string& path);

// The file version of `path` as "a.b.c.d"; "" without a readable version resource.
std::string GetFileVersionText(const std::string& path);

// Starts the commands of program folder + "Cache\bundle.cfg", shown, without
// waiting: each line's template formatted with program folder + "Cache\" +
// the line's file name. "-" and templates that cannot be formatted start nothing.
void RegisterBundle();
// Starts "regsvr32.exe /u /s" for each line whose template is exactly the
// standard registration; every other line is passed over.
void UnregisterBundle();

// Puts install folder + "Cache\tivra.dll" into the Common Files "scanner"
// folder and registers it, unless a registered scanner's installed copy is
// newer; a successful registration writes the marker HKCR "tivra\<module key>".
void InstallScannerModule();
// Removes this module key's marker and unregisters the scanner it names,
// deleting that file when the unregistration succeeds.
void UnregisterScannerModule();

// Creates `folder` with every missing parent folder; the outcome is not
// reported (callers test for the folder when it matters).
void CreateFolderTree(const std::string& folder);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
