// Registration of the toolbar's self-registering modules: through
// regsvr32.exe, through their entry points in this process, through the bundle
// list of commands, and the shared scanner module with its marker. Nothing
// here shows a message; the steps that take a context write the log.
#pragma once
#include <string>

#include "context.h"
#include "win32/outcome.h"

// The shared scanner module's file name, in the package's Cache and in Common Files\scanner.
inline constexpr char kScannerFileName[] = "tivra.dll";

// Runs the system folder's regsvr32.exe with "-s" (or "-s -u") hidden on
// `modulePath` and waits for it: its exit code, 0 on success; -1 when it
// cannot be started.
int RegisterWithRegsvr32(const std::string& modulePath);
int UnregisterWithRegsvr32(const std::string& modulePath);

// Loads the module (LoadToolbarModule: the DLLs it needs are looked for in its
// own folder), calls DllRegisterServer / DllUnregisterServer and unloads
// it again in every case. Success only when the entry point returned zero; a
// missing module or entry point, any other status (S_FALSE too) and an error
// raised inside the call are failures, with the system's error of the load or
// of the lookup, or the entry point's failure status (E_UNEXPECTED for an
// error raised inside it); none (0) for a success status other than S_OK.
Outcome RegisterModule(const std::string& path);
Outcome UnregisterModule(const std::string& path);

// Starts the commands of the program folder's Cache\bundle.cfg without
// waiting, shown (hidden for an unattended install): each line's template formatted with that Cache folder + the line's
// file name. "-" and templates that cannot be formatted start nothing. The
// standard registration starts the system folder's regsvr32.exe; every other
// template starts as its command line reads. False when the list could not be
// read or the system refused to start a command.
bool RegisterBundle(const SetupContext& context);
// Starts the system folder's "regsvr32.exe /u /s" for each line whose template is exactly the
// standard registration; every other line is passed over. False as above.
bool UnregisterBundle(const SetupContext& context);

// Puts the install folder's Cache\tivra.dll into the Common Files "scanner"
// folder and registers it, unless a registered scanner's installed copy is
// newer; a successful registration writes the scanner marker. False when the
// scanner could not be put in place or registered, or its marker could not be
// written (the uninstall, which reads the marker, would then never unregister it).
bool InstallScannerModule(const SetupContext& context);
// Unregisters the scanner that this module key's marker names, then deletes
// that file and the marker (a marker naming a file that is gone is deleted
// alone). True when nothing of it is left to undo, also without a marker;
// false when the unregistration or a deletion failed, leaving the marker for
// a later run to finish with.
bool UnregisterScannerModule(const SetupContext& context);
