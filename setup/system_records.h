// Every record the setup program leaves in the system, each beside its
// reverse, so that what the install writes the uninstall undoes in one place.
// Each step writes its line in the log; writes and deletions say whether they
// succeeded (a LoggedOutcome: told already), and those given the job add what
// they leave to it, in their own words (job_run.h).
#pragma once
#include <cstdint>
#include <string>

#include "context.h"
#include "job_run.h"
#include "setup_log.h"

// The entry in the system's list of installed programs
// (HKLM ...\Uninstall\<module key>): DisplayName and UninstallString, then
// what the list shows beside them: DisplayIcon (the installed program's first
// icon), InstallLocation, EstimatedSize (`sizeInKilobytes`, REG_DWORD),
// NoModify and NoRepair (REG_DWORD 1: the program offers neither), and
// DisplayVersion ([Main] DllVer) and Publisher ([Main] Publisher) only when
// toolbar.ini names them; an earlier install's value the package no longer
// names is removed. True when DisplayName and UninstallString, which make the
// toolbar removable from the list, were written; else the entry is left
// unfinished in `job`. The others are logged.
bool WriteUninstallEntry(JobRun& job, std::uint32_t sizeInKilobytes);
// Writes EstimatedSize again, once the install folder holds everything.
LoggedOutcome WriteUninstallEntrySize(const SetupContext& context, std::uint32_t sizeInKilobytes);
// Deletes the entry's key with all its values and subkeys; what cannot be
// deleted is a leftover of `job` (the list offers to remove an entry whose
// program is gone).
void DeleteUninstallEntry(JobRun& job);

// The InstallLocation of an entry of the list of installed programs (HKLM
// ...\Uninstall\<any program>, both registry views) that names `folder` as
// the system resolves both (ResolvedFolderKey); "" when none does. Loads no
// context: the -df job asks it.
std::string ListedLocationOf(const std::string& folder);

// The deferred-deletion entry (HKLM ...\RunOnce, value <module key>): at the
// next start Windows runs `command` (DeferredDeleteCommandWithin: the
// temporary copy with -df and the program folder).
LoggedOutcome WriteDeferredDeletion(const SetupContext& context, const std::string& command);
// Takes back what an earlier uninstall left for the next start to delete, so
// that it cannot remove this install: the deferred-deletion entry, and the
// system's own deletions at the next start (next_start_deletion.h) of the
// install folder and what it holds, and of the scanner's folder and file
// when this package brings a scanner. True when none is pending (any more);
// else their cancelling is left unfinished in `job`.
bool CancelDeferredDeletion(JobRun& job);

// The toolbar class key HKCR CLSID\<class id>. The main module's registration
// creates it and its unregistration removes it; the install names it.
bool ToolbarClassRegistered(const SetupContext& context);
// The shared scanner's class, which the scanner module's registration writes.
bool ScannerClassRegistered();
LoggedOutcome WriteToolbarClassName(const SetupContext& context, const std::string& menuName);

// The scanner marker HKCR tivra\<module key>: the path of the scanner module
// this toolbar registered.
std::string ReadScannerMarker(const SetupContext& context);
LoggedOutcome WriteScannerMarker(const SetupContext& context, const std::string& scannerPath);
// Deletes this toolbar's marker, and HKCR tivra with it when no other
// toolbar's marker is left there. What cannot be deleted is a leftover of
// `job`. True when no toolbar's marker is left: the scanner is nobody's.
bool DeleteScannerMarker(JobRun& job);

// The toolbar's uninstall event (the per-user base key\LogEvents\Uninstall): the
// address Url names, and Done, the UTC date and time of `moment`
// ("20240305070409"), written once that address was fetched.
std::string ReadUninstallEventUrl(const SetupContext& context);
LoggedOutcome WriteUninstallEventDone(const SetupContext& context, const UtcMoment& moment);

// The user's base key (Software\<module key> under the per-user root,
// SetupContext::userRoot): the installed version, the
// settings written once, and the whole key.
std::string ReadInstalledVersion(const SetupContext& context);
LoggedOutcome WriteInstalledVersion(const SetupContext& context, const std::string& version);
// A value that cannot be deleted is a leftover of `job` when the user's key
// stays (-noregdel); else the key goes whole at the end of the uninstall.
void DeleteInstalledVersion(JobRun& job);
// ConfigCode and AddOpt, written only when ConfigCode is not there yet, so a
// reinstall keeps the user's values; AddOpt first, ConfigCode only once AddOpt
// is written. Success when nothing needed writing.
LoggedOutcome WriteFirstSettings(const SetupContext& context, const std::string& configCode, const std::string& addOpt);
// The whole key, unless -noregdel keeps it; what cannot be deleted is a leftover of `job`.
void DeleteUserBaseKey(JobRun& job);
