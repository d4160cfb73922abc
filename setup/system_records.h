// Every record the setup program leaves in the system, each beside its
// reverse, so that what the install writes the uninstall undoes in one place.
// Writes and deletions say whether they succeeded.
#pragma once
#include <cstdint>
#include <string>

#include "context.h"

// The entry in the system's list of installed programs
// (HKLM ...\Uninstall\<module key>): DisplayName and UninstallString, then
// what the list shows beside them: DisplayIcon (the installed program's first
// icon), InstallLocation, EstimatedSize (`sizeInKilobytes`, REG_DWORD),
// NoModify and NoRepair (REG_DWORD 1: the program offers neither), and
// DisplayVersion ([Main] DllVer) and Publisher ([Main] Publisher) only when
// toolbar.ini names them; an earlier install's value the package no longer
// names is removed. True when DisplayName and UninstallString, which make the
// toolbar removable from the list, were written; the others are logged.
bool WriteUninstallEntry(const SetupContext& context, std::uint32_t sizeInKilobytes);
// Writes EstimatedSize again, once the install folder holds everything.
bool WriteUninstallEntrySize(const SetupContext& context, std::uint32_t sizeInKilobytes);
// Deletes the entry's key with all its values and subkeys.
bool DeleteUninstallEntry(const SetupContext& context);

// The deferred-deletion entry (HKLM ...\RunOnce, value <module key>): at the
// next start Windows runs `temporaryCopy` with -df and the program folder.
bool WriteDeferredDeletion(const SetupContext& context, const std::string& temporaryCopy);
// True when no deletion is pending (any more).
bool CancelDeferredDeletion(const SetupContext& context);

// The toolbar class key HKCR CLSID\<class id>. The main module's registration
// creates it and its unregistration removes it; the install names it.
bool ToolbarClassRegistered(const SetupContext& context);
bool WriteToolbarClassName(const SetupContext& context, const std::string& menuName);

// The scanner marker HKCR tivra\<module key>: the path of the scanner module
// this toolbar registered.
std::string ReadScannerMarker(const SetupContext& context);
bool WriteScannerMarker(const SetupContext& context, const std::string& scannerPath);
bool DeleteScannerMarker(const SetupContext& context);

// The user's base key (HKCU Software\<module key>): the installed version, the
// settings written once, and the whole key.
std::string ReadInstalledVersion(const SetupContext& context);
bool WriteInstalledVersion(const SetupContext& context, const std::string& version);
bool DeleteInstalledVersion(const SetupContext& context);
// ConfigCode and AddOpt, written only when ConfigCode is not there yet, so a
// reinstall keeps the user's values; AddOpt first, ConfigCode only once AddOpt
// is written. True when nothing needed writing.
bool WriteFirstSettings(const SetupContext& context, const std::string& configCode, const std::string& addOpt);
bool DeleteUserBaseKey(const SetupContext& context);
