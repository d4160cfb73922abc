// Registration of the toolbar's self-registering modules: through
// regsvr32.exe, through their entry points in this process, through the bundle
// list of commands, and the shared scanner module with its marker. The steps
// that take a context write the log; those that take the job also add what
// they leave to it, each in its own words (job_run.h).
#pragma once
#include <string>

#include "context.h"
#include "job_run.h"
#include "process.h"
#include "win32/outcome.h"

// Runs the system folder's regsvr32.exe with "-s" (or "-s -u") hidden on
// `modulePath` and waits for it: its exit code is 0 on success.
ProgramExit RegisterWithRegsvr32(const std::string& modulePath);
ProgramExit UnregisterWithRegsvr32(const std::string& modulePath);

// How a call of a module's entry point went.
struct ModuleCall {
    Outcome outcome;
    bool comFailed = false;  // COM could not be initialised: the module was not loaded
    explicit operator bool() const { return outcome.Succeeded(); }
};
// What a failure whose cause is COM's initialisation adds to its log line and warning.
inline constexpr char kComFailureCause[] = " (COM could not be initialised for it)";

// Loads the module (LoadToolbarModule: the DLLs it needs are looked for in its
// own folder and the system folder), calls DllRegisterServer and unloads it
// again in every case, with COM initialised around it all as regsvr32 does
// (ComApartment): most modules' registration uses COM. Success only when the
// entry point returned zero; COM that cannot be initialised, a missing module
// or entry point, any other status (S_FALSE too) and an error raised inside
// the call are failures, with COM's failure status, the system's error of the
// load or of the lookup, or the entry point's failure status (E_UNEXPECTED for
// an error raised inside it); none (0) for a success status other than S_OK.
ModuleCall RegisterModule(const std::string& path);
// What the log adds to a failed RegisterModule / UnregisterModule of `path`
// (`entryName` the entry point asked for): kComFailureCause, " (a 64-bit x64
// module: this setup program is 32-bit x86 and cannot load it)", " (it has no
// entry point DllRegisterServer)", or "". Asks the file system: call it for a log only.
std::string ModuleFailureCause(const std::string& path, const char* entryName, const ModuleCall& call);
// The log's word on a module that regsvr32 registered: " (a 64-bit x64
// module: the 32-bit x86 browser never loads it)" when its machine is not this
// program's, else "". Asks the file system: call it for a log only.
std::string OtherBitnessNote(const std::string& path);

// How an unregistration in process went, and whether a later run could do better.
enum class Unregistration {
    Done,         // DllUnregisterServer returned zero
    FileMissing,  // no file at the path (quarantined, deleted): nothing to unregister
    CannotLoad,   // the file never loads (no module for this system, a part it needs is missing) or has no entry point
    Refused,      // the module refused, loading it was refused (access denied) or COM could not be
                  // initialised: a later run may succeed
};
struct ModuleUnregistration {
    Unregistration result;
    Outcome outcome;  // the system's answer or the entry point's status, as RegisterModule gives it
    bool comFailed = false;  // Refused because COM could not be initialised
};
// As RegisterModule, with DllUnregisterServer, telling the cases apart.
ModuleUnregistration UnregisterModuleIfPresent(const std::string& path);

// Puts into the install folder's Cache what the bundle list (the program
// folder's Cache\bundle.cfg) needs there: the list itself, for the
// uninstall, and the package's Cache\<file name> of each line with a command,
// so that no registration names the package folder. A file of a name that
// FileList brings stays as FileList copied it; a file the package's Cache
// lacks is not copied. False, after the warning "Cannot copy <source> to
// <target>" as for a FileList file, when a copy fails ("Cannot read <list>"
// when the list cannot be read).
bool CopyBundleFiles(const JobRun& job);
// Starts the commands of the program folder's Cache\bundle.cfg without
// waiting: each line's template formatted with the install folder's Cache +
// the line's file name (at the uninstall, which runs from the install folder,
// its own Cache). "-" and templates that cannot be formatted start nothing. The
// standard registration starts the system folder's regsvr32.exe; every other
// template starts as its command line reads. Their windows show, but for an
// unattended install (OpensWindows). False when the list could not be read or
// the system refused to start a command.
bool RegisterBundle(const JobRun& job);
// Starts the system folder's "regsvr32.exe /u /s" for each line whose
// template is exactly the standard registration, as RegisterBundle starts
// commands (the uninstall opens windows with or without -prompt: -prompt is
// about its messages); every other line is passed over. When the list cannot
// be read or a command is refused, the bundle's unregistration is left
// unfinished in `job`.
void UnregisterBundle(JobRun& job);

// Puts the install folder's Cache\tivra.dll into the Common Files "scanner"
// folder and registers it, unless a registered scanner's installed copy is
// newer; a successful registration writes the scanner marker. False when the
// scanner could not be put in place or registered (logged: the toolbar works
// without it), or its marker could not be written: the uninstall, which reads
// the marker, would never unregister that scanner, so a registration this
// install made is undone (one that was there before stays), and when that
// fails the marker is left unfinished in `job` for a rerun of the install.
bool InstallScannerModule(JobRun& job);
// Unregisters the scanner that this module key's marker names, then deletes
// that file (a file in use at the next start) and the marker; a marker naming
// a file that is gone is deleted alone. False only when the scanner stays
// registered (regsvr32 could not start, or the module refused), the marker
// kept for a later run and the unregistration left unfinished in `job`; true
// otherwise, also without a marker. What is left without keeping the scanner
// registered (a file or marker that cannot be deleted, a module that never
// loads) goes to the job's leftovers.
bool UnregisterScannerModule(JobRun& job);

// Unregisters, with regsvr32, the FileList modules marked "register" in the
// install folder's Cache. One whose regsvr32 could not even start is left
// unfinished in `job` (an exit code is the module's own answer, and is not
// looked at).
void UnregisterFileListModules(JobRun& job);

// Unregisters the main module ([Main] DllName in the install folder) in
// process. False when the job ends here, after the warning "Cannot unregister
// <name>" (followed by kComFailureCause when that was the cause): the module
// is there and refused, so a rerun may do better. A file
// that is gone (quarantined) has nothing to unregister, and one that never
// loads can never be unregistered: the job goes on with it in its leftovers.
bool UnregisterMainModule(JobRun& job);
