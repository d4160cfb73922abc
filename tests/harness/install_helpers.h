// Helpers for tests that install the sample toolbar package (fixtures/) with
// the real uninstall.exe: staging a package, the default browser pointed at a
// recorder, waiting for programs started without waiting, saved registry values.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "class_id.h"
#include "harness.h"
#include "started_programs.h"

namespace harness {

// Where the sample package (fixtures/package) leaves its records in the system.
namespace sample_package {
inline constexpr char kModuleKey[] = "SampleBar";
inline constexpr char kBaseKey[] = "Software\\SampleBar";
inline constexpr char kUninstallEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SampleBar";
inline constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline const std::string kInstallFolder = ProgramFilesFolder() + "SampleBar\\";
// The toolbar's class key under HKCR, derived from the module key, which the
// main module's registration makes; and the shared scanner's, which the
// scanner module's registration fills.
inline const std::string kToolbarClassKey = "CLSID\\" + FormatClassId(DeriveClassIdBytes(kModuleKey));
inline constexpr char kScannerClassKey[] = "CLSID\\{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}";
// What the uninstall reports: the uninstall event and the event address's fetch.
inline constexpr size_t kUninstallReports = 2;
// What a full install puts into the install folder, as ListTree lists it.
inline const std::vector<std::string> kInstalledFiles = {
    "Cache\\",       "Cache\\BundleHelper.dll", "Cache\\SampleHelper.dll", "Cache\\bundle.cfg", "Cache\\logo.ico",
    "Cache\\tivra.dll", "SampleBar.dll",          "gzip.exe",               "toolbar.ini",      "uninstall.exe"};
}  // namespace sample_package

// A value as the toolbar stores it (SuperPass, SuperHint, SuperMail):
// encrypted with the module key's letters raised, in letter pairs. Throws
// when it cannot be made, so that no test stores an empty value by mistake.
std::string StoredValue(const std::string& plain, const std::string& moduleKey = sample_package::kModuleKey);

// The statistics values the uninstall's report is made of, as a toolbar
// stores them below HKCU <base key>\Stat. Host and Path name the statistics
// server; the others travel in the report.
struct StatisticsValues {
    std::string host = "stats.example.test";
    std::string path = "/stat/event.php";
    std::string id;  // an empty value is not written
    std::string agent;
    std::string os;
    std::string language;
    std::string version;
};
// Writes `values` below HKCU `baseKey`\Stat, in the order above.
void SeedStatistics(const std::string& baseKey = sample_package::kBaseKey, const StatisticsValues& values = {});

// ---- the system's own file operations at its next start ----------------------
// (PendingFileRenameOperations: pairs of a source and a target, "" deleting
// the source; the boot of Wine carries them out as Windows does.)
inline constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
struct PendingFileOperation {
    std::string source;  // UTF-8, as stored ("\??\C:\...")
    std::string target;
};
std::vector<PendingFileOperation> PendingFileOperations();
// The value as stored, UTF-16 units with every zero; empty when there is none.
std::wstring PendingFileOperationsStored();
void SetPendingFileOperationsStored(const std::wstring& stored);
// The pending operations whose source lies in `folder` (any case).
std::vector<PendingFileOperation> PendingFileOperationsIn(const std::string& folder);
// Takes those out of the list, keeping every other pair.
void ForgetPendingFileOperationsIn(const std::string& folder);

// Removes all that an install of the sample package may have left: the folder,
// the scanner's folder, the base keys, the uninstall entry, the RunOnce value,
// the system's pending deletions in both folders, the class keys and the
// fixture modules' registration marks.
void RemoveSamplePackageInstall();

// Where the build puts the sample package and the other fixture programs.
std::string FixtureFolder();        // build tree + "fixtures\"
std::string SamplePackageFolder();  // FixtureFolder() + "package\"
std::string RecorderBuilt();        // FixtureFolder() + "recorder.exe"
// The scanner module stand-in in `version` ("2.0.0.1", ...).
std::string ScannerBuilt(const std::string& version);

// Copies every file and folder below `from` into `to` (made when missing).
void CopyTree(const std::string& from, const std::string& to);

// A fresh C:\tests\<name>\ holding the sample package and uninstall.exe, with
// `toolbarIni` as its toolbar.ini unless that is empty. Returns the folder.
std::string StagePackage(const std::string& name, const std::string& toolbarIni = "");

// A copy of the recorder in a fresh C:\tests\<name>\; its log is recorder.log there.
std::string StageRecorder(const std::string& name);
// The command lines the recorder in `folder` logged so far, in order, once
// no recorder runs any more (pages are started by the desktop's shell, not
// by the program under test, whose run's end does not wait for them).
std::vector<std::string> RecordedLines(const std::string& folder);
// What a recorded command line passes after its program (quoted or not).
std::string ArgumentsOf(const std::string& commandLine);

// Saves a registry value (or its absence) and puts it back when destroyed.
class SavedRegistryValue {
public:
    SavedRegistryValue(HKEY root, std::string key, std::string name);
    ~SavedRegistryValue();
    SavedRegistryValue(const SavedRegistryValue&) = delete;
    SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

private:
    HKEY root_;
    std::string key_;
    std::string name_;
    bool keyExisted_;
    std::optional<RegValue> saved_;
};

}  // namespace harness
