// Every step of the install and of the uninstall met by a fault: its call
// refused, the program killed hard just before it, or just after it. After
// each fault the toolbar must stay removable (while anything of it is active,
// the list of installed programs offers it, naming a program that exists),
// nothing outside its own records may change, and running the interrupted
// command again (the uninstall: then the next start) must end in exactly the
// state of a run that met no fault. The steps are the system-changing calls
// the program itself makes, found by a first run that only records them.
#include <gtest/gtest.h>

#include <algorithm>

#include "call_faults.h"
#include "fault_cells.h"
#include "harness.h"
#include "http_recorder.h"
#include "install_helpers.h"
#include "path_text.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kPassword[] = "matrix";
const char kHomeUrl[] = "http://www.example.test/";
const char kFixtureMarkers[] = "Software\\KestrovaFixture\\Registered";
const char kUninstallKeys[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";


// Every value below `key` (subkeys first by name), one line each, in both
// registry views: "view root\key\name type data".
void DumpTree(std::vector<std::string>& lines, HKEY root, const char* rootName, const std::string& key,
              REGSAM view, const char* viewName) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return;
    lines.push_back(std::string(viewName) + " " + rootName + "\\" + key + "\\");
    std::vector<std::string> subkeys;
    for (DWORD index = 0;; ++index) {
        char name[512];
        DWORD nameSize = sizeof name;
        char data[4096];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(opened, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize) !=
            ERROR_SUCCESS)
            break;
        lines.push_back(std::string(viewName) + " " + rootName + "\\" + key + "\\" + name + " " + std::to_string(type) +
                        " " + std::string(data, dataSize));
    }
    for (DWORD index = 0;; ++index) {
        char name[512];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(opened, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.push_back(name);
    }
    RegCloseKey(opened);
    std::sort(subkeys.begin(), subkeys.end());
    for (const std::string& subkey : subkeys) DumpTree(lines, root, rootName, key + "\\" + subkey, view, viewName);
}

void DumpBothViews(std::vector<std::string>& lines, HKEY root, const char* rootName, const std::string& key) {
    DumpTree(lines, root, rootName, key, KEY_WOW64_64KEY, "64");
    DumpTree(lines, root, rootName, key, KEY_WOW64_32KEY, "32");
}

void DumpFiles(std::vector<std::string>& lines, const std::string& folder) {
    for (const std::string& entry : ListTree(folder)) lines.push_back("file " + folder + entry);
}

// The toolbar's whole footprint: its files, its registry records in both
// views, the fixture modules' registrations, the pending RunOnce value and
// the cookies the uninstall expires.
std::vector<std::string> ToolbarFootprint() {
    std::vector<std::string> lines;
    DumpFiles(lines, kInstallFolder);
    DumpFiles(lines, CommonFilesFolder() + "scanner\\");
    lines.push_back(std::string("temporary copy ") + (FileExists(TempFolder() + "uninstall.exe") ? "yes" : "no"));
    DumpBothViews(lines, HKEY_LOCAL_MACHINE, "HKLM", kBaseKey);
    DumpBothViews(lines, HKEY_LOCAL_MACHINE, "HKLM", kUninstallEntry);
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY runOnce = nullptr;
        char data[2048] = {};
        DWORD size = sizeof data;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_READ | view, &runOnce) == ERROR_SUCCESS) {
            if (RegQueryValueExA(runOnce, kModuleKey, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) ==
                ERROR_SUCCESS)
                lines.push_back(std::string("RunOnce ") + data);
            RegCloseKey(runOnce);
        }
    }
    DumpBothViews(lines, HKEY_CURRENT_USER, "HKCU", kBaseKey);
    DumpBothViews(lines, HKEY_CURRENT_USER, "HKCU", kFixtureMarkers);
    DumpBothViews(lines, HKEY_CLASSES_ROOT, "HKCR", kToolbarClassKey);
    DumpBothViews(lines, HKEY_CLASSES_ROOT, "HKCR", std::string("tivra\\") + kModuleKey);
    DumpBothViews(lines, HKEY_CLASSES_ROOT, "HKCR", kScannerClassKey);
    for (const char* cookie : {"samplebar_id", "samplebar_visible"})
        lines.push_back(std::string("cookie ") + cookie + (CookieVisible(kHomeUrl, cookie) ? " set" : " gone"));
    return lines;
}

// What belongs to others and must never change: a program folder, an
// uninstall entry, a scanner marker and a user's key of another toolbar, and
// a file of the shared scanner folder.
std::vector<std::string> BystanderFootprint() {
    std::vector<std::string> lines;
    DumpFiles(lines, ProgramFilesFolder() + "OtherBar\\");
    lines.push_back(std::string("scanner neighbour ") +
                    ReadFileBytes(CommonFilesFolder() + "scanner\\neighbour.txt").value_or("(gone)"));
    DumpBothViews(lines, HKEY_LOCAL_MACHINE, "HKLM", std::string(kUninstallKeys) + "OtherBar");
    DumpBothViews(lines, HKEY_CLASSES_ROOT, "HKCR", "tivra\\OtherBar");
    DumpBothViews(lines, HKEY_CURRENT_USER, "HKCU", "Software\\OtherBar");
    return lines;
}

void PlaceBystanders() {
    WriteFileBytes(ProgramFilesFolder() + "OtherBar\\keep.txt", "keep");
    WriteFileBytes(CommonFilesFolder() + "scanner\\neighbour.txt", "keep");
    SetRegString(HKEY_LOCAL_MACHINE, std::string(kUninstallKeys) + "OtherBar", "DisplayName", "Other Bar");
    SetRegString(HKEY_LOCAL_MACHINE, std::string(kUninstallKeys) + "OtherBar", "UninstallString",
                 "\"" + ProgramFilesFolder() + "OtherBar\\uninstall.exe\" -uninstall -prompt");
    SetRegString(HKEY_CLASSES_ROOT, "tivra\\OtherBar", "", CommonFilesFolder() + "scanner\\tivra.dll");
    SetRegString(HKEY_CURRENT_USER, "Software\\OtherBar", "InsVer", "4");
}

void RemoveBystanders() {
    RemoveTree(ProgramFilesFolder() + "OtherBar");
    DeleteRegTree(HKEY_LOCAL_MACHINE, std::string(kUninstallKeys) + "OtherBar");
    DeleteRegTree(HKEY_CLASSES_ROOT, "tivra\\OtherBar");
    DeleteRegTree(HKEY_CURRENT_USER, "Software\\OtherBar");
}

// Whether anything of the toolbar is still active: its main module, a
// FileList or bundle module, or the scanner module registered.
bool ToolbarActive() {
    return !RegValueNames(HKEY_CURRENT_USER, kFixtureMarkers).empty() ||
           RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey + "\\InprocServer32") ||
           GetRegString(HKEY_CLASSES_ROOT, std::string(kScannerClassKey) + "\\InprocServer32", "").value_or("") != "";
}

// The program the uninstall entry's command names, or "" without an entry.
std::string UninstallProgram() {
    const std::string command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString").value_or("");
    if (command.size() < 2 || command[0] != '"') return "";
    return command.substr(1, command.find('"', 1) - 1);
}

// The invariant at every instant: while anything of the toolbar is active, the
// list of installed programs offers it, naming a program that exists.
bool RemovableWhileActive() {
    const std::string program = UninstallProgram();
    return !ToolbarActive() || (!program.empty() && FileExists(program));
}

// Answers every window as the parent would: the password, Yes to the
// question, OK to any message.
DialogHandler Parent() {
    return [](const Dialog& dialog) {
        if (dialog.caption == "Password Required") {
            SetFirstEditText(dialog.window, kPassword);
            return PressButton(dialog.window, IDOK);
        }
        const bool question = std::find(dialog.buttons.begin(), dialog.buttons.end(), IDYES) != dialog.buttons.end();
        PressButton(dialog.window, question ? IDYES : IDOK);
    };
}

class FaultMatrix : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveSamplePackageInstall();
        RemoveBystanders();
        DeleteFileA((TempFolder() + "uninstall.exe").c_str());
        const std::string browserFolder = FreshFolder("matrix-browser");
        CopyFileOrFail(BuildFolder() + "fixtures\\recorder.exe", browserFolder + "recorder.exe");
        for (const char* key : {"htmlfile\\shell\\open\\command", "http\\shell\\open\\command"})
            SetRegString(HKEY_CLASSES_ROOT, key, "", Quote(browserFolder + "recorder.exe") + " \"%1\"");
        package_ = FreshFolder("matrix-package");
        CopyTree(SamplePackageFolder(), package_);
        CopyFileOrFail(SetupProgramBuilt(), package_ + "uninstall.exe");
        // Every job of a cell logs, the -df job at the next start too, so
        // that a failed cell shows what the program did.
        log_ = FreshFolder("matrix-log") + "setup.log";
        const std::string settings = package_ + "toolbar.ini";
        WriteFileBytes(settings, ReadFileBytes(settings).value_or("") + "LogFile=" + log_ + "\r\n");
        PlaceBystanders();
        bystanders_ = BystanderFootprint();
    }

    void TearDown() override {
        RemoveSamplePackageInstall();
        RemoveBystanders();
    }

    // No install of the toolbar, the bystanders as they were (the clean-up
    // takes the whole scanner folder, the neighbour's file with it). No
    // program of an earlier cell runs: each cell's end waits for them.
    static void FreshStart() {
        RemoveSamplePackageInstall();
        WriteFileBytes(CommonFilesFolder() + "scanner\\neighbour.txt", "keep");
    }

    std::string InstallCommand() const { return Quote(package_ + "uninstall.exe") + " -install"; }

    // Programs started and not waited for (bundle commands, regsvr32 of a
    // killed run) finish before anything is compared: "" when they did,
    // otherwise what still ran (then ended), for a cell's failure.
    static std::string Settle() { return CellProgramsEnded(); }

    // Installs without a fault, then stores what the toolbar keeps.
    void InstallCleanly() {
        FaultRun install = RunWithCallFault(InstallCommand(), Parent(), {}, CallFault::None, 0, 120000);
        ASSERT_TRUE(install.run.started && !install.run.timedOut) << install.run.hang;
        ASSERT_TRUE(install.run.dialogs.empty()) << install.run.dialogs.front().ToString();
        ASSERT_EQ(Settle(), "");
        SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass",
                     StoredValue(kPassword));
        SeedStatistics();
        SetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Url",
                     "http://events.example.test/log?ev=uninstall");
        SetRegString(HKEY_CURRENT_USER, kBaseKey, "HomeUrl", kHomeUrl);
        SetPersistentCookie(kHomeUrl, "samplebar_id", "17");
        SetPersistentCookie(kHomeUrl, "samplebar_visible", "1");
    }

    FaultRun Uninstall(CallFault fault, size_t callIndex) {
        const std::string program = UninstallProgram();
        return RunWithCallFault(Quote(program) + " -uninstall -prompt", Parent(), SystemChangingFunctions(), fault,
                                callIndex, 90000);
    }

    // The next system start: Windows runs and removes the RunOnce entries.
    // "" when it ran and ended, otherwise why not, for a cell's failure.
    static std::string Restart() {
        const RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000);
        if (!boot.started) return " the next start did not run;";
        if (boot.timedOut) return " the next start did not end: " + boot.hang + ";";
        return "";
    }

    // "" unless the cell's uninstall wrote the deferred-deletion entry and the
    // next start left no line of the -df job in the log: then the system did
    // not start that job at all, which the cell's failure says.
    std::string DeferredJobRan() const {
        const std::string log = ReadFileBytes(log_).value_or("");
        const size_t write = log.find("| deferred deletion | write ");
        const std::string line =
            write == std::string::npos ? "" : log.substr(write, log.find("\r\n", write) - write);
        const bool written = line.ends_with("| ok");
        if (!written || log.find("| -df |") != std::string::npos) return "";
        return " the next start did not start the -df job (no line of it in the log);";
    }

    // A cell's log starts empty; a failed cell shows it.
    void StartLog() const { DeleteFileA(log_.c_str()); }
    std::string LogOfFailure(const std::string& failure) const {
        if (failure.empty()) return "";
        return "\n  the cell's log:\n" + ReadFileBytes(log_).value_or("(none)");
    }

    std::string package_;
    std::string log_;
    std::vector<std::string> bystanders_;
    // The default browser and the shell's handler of addresses, put back after the test.
    SavedRegistryValue savedBrowser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    SavedRegistryValue savedAddressHandler_{HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""};
};

// What the cells expect of each kind of fault, in one place. A refused call
// returns failed: the step may leave for good what it acts on, and only a
// registration that stays active may keep the job for a rerun. A kill leaves
// nothing once the rerun is done. A fault that every run meets (refused for
// good) gives no rerun that could do better: the first run must already end
// where every rerun ends.
struct FaultKind {
    CallFault fault;
    bool refused;
    bool everyRunMeetsIt;
};
const FaultKind kFaultKinds[] = {
    {CallFault::Refuse, true, false},
    {CallFault::KillBefore, false, false},
    {CallFault::KillAfter, false, false},
    {CallFault::RefuseForGood, true, true},
};

const FaultKind& KindOf(CallFault fault) {
    return *std::find_if(std::begin(kFaultKinds), std::end(kFaultKinds),
                         [&](const FaultKind& kind) { return kind.fault == fault; });
}

std::vector<CallFault> EveryFault() {
    std::vector<CallFault> faults;
    for (const FaultKind& kind : kFaultKinds) faults.push_back(kind.fault);
    return faults;
}

std::string Describe(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string text;
    for (const std::string& line : expected)
        if (std::find(actual.begin(), actual.end(), line) == actual.end()) text += "\n  missing: " + line;
    for (const std::string& line : actual)
        if (std::find(expected.begin(), expected.end(), line) == expected.end()) text += "\n  extra: " + line;
    return text;
}

// The lines in which two footprints differ, each marked "missing: " or "extra: ".
std::vector<std::string> Differences(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::vector<std::string> lines;
    for (const std::string& line : expected)
        if (std::find(actual.begin(), actual.end(), line) == actual.end()) lines.push_back("missing: " + line);
    for (const std::string& line : actual)
        if (std::find(expected.begin(), expected.end(), line) == expected.end()) lines.push_back("extra: " + line);
    return lines;
}

// Whether a line of the footprint is about what `call` acts on: the thing it
// names, or, for a registry key, one of its parent keys, which a key that
// cannot be deleted keeps.
bool Concerns(const std::string& line, const WatchedCall& call) {
    if (call.detail.empty()) return false;
    if (line.find(call.detail) != std::string::npos) return true;
    // The network library refused, the cookies cannot be expired (the reports
    // leave nothing behind).
    if (call.detail.ends_with("\\wininet.dll") && line.find(": cookie ") != std::string::npos) return true;
    if (call.function.rfind("Reg", 0) != 0) return false;
    for (std::string key = call.detail; key.find('\\') != std::string::npos;) {
        key.erase(key.rfind('\\'));
        if (key.find('\\') != std::string::npos && line.find("\\" + key + "\\") != std::string::npos) return true;
    }
    return false;
}

// What a refused step may leave for good: only what the refused call acts on.
std::string UnrelatedLeftovers(const std::vector<std::string>& differences, const WatchedCall& call) {
    std::string text;
    for (const std::string& line : differences)
        if (!Concerns(line, call)) text += "\n  " + line;
    return text;
}

// Whether a message asks for the job to be run again.
bool AsksForARerun(const std::vector<Dialog>& dialogs) {
    return std::any_of(dialogs.begin(), dialogs.end(), [](const Dialog& dialog) {
        return dialog.text.find("Run the uninstall again") != std::string::npos ||
               dialog.text.find("Run the setup again") != std::string::npos;
    });
}

// The calls that hand the install folder to the next start through the
// temporary copy: refused, the system is asked to delete the folder itself.
bool HandsOverThroughTheCopy(const WatchedCall& call) {
    return (call.function == "CopyFileW" && call.detail == TempFolder() + "uninstall.exe") ||
           call.detail.find("\\RunOnce") != std::string::npos || call.detail == kModuleKey;
}

// One row of a markdown table: "| a | b |".
std::string TableRow(const std::vector<std::string>& columns) {
    std::string row = "|";
    for (const std::string& column : columns) row += " " + column + " |";
    return row + "\n";
}

// The table of a matrix, as docs show it: one row per call, one column per fault of kFaultKinds.
void WriteTable(const std::string& name, const std::vector<WatchedCall>& calls, const std::vector<FaultCell>& cells) {
    std::vector<std::string> header = {"#", "call"};
    for (CallFault fault : EveryFault()) header.push_back(CallFaultName(fault));
    std::string table = TableRow(header) + TableRow(std::vector<std::string>(header.size(), "---"));
    for (size_t index = 1; index <= calls.size(); ++index) {
        std::vector<std::string> row = {std::to_string(index), calls[index - 1].function + " " + calls[index - 1].detail};
        for (CallFault fault : EveryFault()) {
            const auto cell = std::find_if(cells.begin(), cells.end(),
                                           [&](const FaultCell& c) { return c.callIndex == index && c.fault == fault; });
            row.push_back(cell == cells.end() ? "not run" : cell->failure.empty() ? "pass" : "FAIL");
        }
        table += TableRow(row);
    }
    WriteFileBytes(BuildFolder() + "fault-matrix-" + name + ".md", table);
}

// Each cell's failures, one expectation per cell, named by the cell.
void ExpectEveryCellPasses(const std::string& matrix, const std::vector<FaultCell>& cells) {
    for (const FaultCell& cell : cells) EXPECT_EQ(cell.failure, "") << DescribeCell(matrix, cell);
}

TEST_F(FaultMatrix, NoFaultInTheInstallLeavesItUnfinishableOrTouchesOthers) {
    const FaultRun clean = RunWithCallFault(InstallCommand(), Parent(), SystemChangingFunctions(), CallFault::None, 0);
    ASSERT_TRUE(clean.run.started && !clean.run.timedOut) << clean.run.hang;
    ASSERT_TRUE(clean.run.dialogs.empty()) << clean.run.dialogs.front().ToString();
    ASSERT_EQ(Settle(), "");
    const std::vector<std::string> installed = ToolbarFootprint();
    ASSERT_FALSE(clean.calls.empty());

    const std::vector<FaultCell> cells = RunFaultCells(
        "install", clean.calls, EveryFault(), [&](FaultCell& cell) {
            FreshStart();
            StartLog();
            const FaultKind& kind = KindOf(cell.fault);
            const auto run = [&] { return RunWithCellFault(InstallCommand(), Parent(), SystemChangingFunctions(), cell); };
            const FaultRun faulted = run();
            cell.failure += FaultRunFailure(faulted) + Settle();
            if (!RemovableWhileActive()) cell.failure += " active, yet not offered by the list of installed programs;";
            if (BystanderFootprint() != bystanders_) cell.failure += " others' records changed;";
            if (kind.everyRunMeetsIt) {
                // No loop: the run already ends where every rerun ends, and
                // asks for none.
                if (AsksForARerun(faulted.run.dialogs)) cell.failure += " it asks for a rerun that meets the same;";
                const std::vector<std::string> first = ToolbarFootprint();
                const FaultRun rerun = run();
                cell.failure += FaultRunFailure(rerun) + Settle();
                const std::string difference = Describe(first, ToolbarFootprint());
                if (!difference.empty()) cell.failure += " a rerun ends elsewhere:" + difference;
                if (!RemovableWhileActive()) cell.failure += " after the rerun, active yet not offered;";
                cell.failure += LogOfFailure(cell.failure);
                return;
            }
            const FaultRun rerun = RunWithCallFault(InstallCommand(), Parent(), {}, CallFault::None, 0);
            if (rerun.run.timedOut) cell.failure += " the rerun did not end: " + rerun.run.hang + ";";
            cell.failure += Settle();
            if (!rerun.run.dialogs.empty()) cell.failure += " the rerun showed " + rerun.run.dialogs.front().ToString() + ";";
            std::vector<std::string> expected = installed;
            std::vector<std::string> left = ToolbarFootprint();
            if (kind.refused && cell.call.function == "CopyFileW" &&
                cell.call.detail == kInstallFolder + "SampleBar.dll") {
                // A main module that cannot be written under its own name is
                // installed as SampleBar1.dll. The rerun installs and registers
                // SampleBar.dll; the numbered copy stays in the install folder
                // (the folder size counts it) until the uninstall deletes the
                // folder. Its registration, keyed by the module's class for a
                // real module, is that of SampleBar.dll now; only the fixture
                // marks it by file name.
                const auto numbered = [](const std::string& line) {
                    return line.find("SampleBar1.dll") != std::string::npos ||
                           line.find("EstimatedSize") != std::string::npos;
                };
                std::erase_if(expected, numbered);
                std::erase_if(left, numbered);
                if (GetRegString(HKEY_CURRENT_USER, kFixtureMarkers, "SampleBar1.dll") !=
                    kInstallFolder + "SampleBar1.dll")
                    cell.failure += " the numbered module was not installed;";
            }
            const std::string difference = Describe(expected, left);
            if (!difference.empty()) cell.failure += " after the rerun:" + difference;
            cell.failure += LogOfFailure(cell.failure);
        });
    ExpectEveryCellPasses("install", cells);
    WriteTable("install", clean.calls, cells);
}

TEST_F(FaultMatrix, NoFaultInTheUninstallLeavesTheToolbarUnremovableOrTouchesOthers) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    InstallCleanly();
    const FaultRun clean = Uninstall(CallFault::None, 0);
    ASSERT_TRUE(clean.run.started && !clean.run.timedOut) << clean.run.hang;
    ASSERT_EQ(clean.run.dialogs.size(), 2u);  // the password and the question
    ASSERT_EQ(Settle(), "");
    ASSERT_EQ(Restart(), "");
    const std::vector<std::string> removed = ToolbarFootprint();
    ASSERT_FALSE(clean.calls.empty());
    ASSERT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    ASSERT_FALSE(FolderExists(kInstallFolder));

    const std::vector<FaultCell> cells = RunFaultCells(
        "uninstall", clean.calls, EveryFault(), [&](FaultCell& cell) {
            FreshStart();
            InstallCleanly();
            StartLog();
            const FaultKind& kind = KindOf(cell.fault);
            const bool refused = kind.refused;
            const auto run = [&] {
                return RunWithCellFault(Quote(UninstallProgram()) + " -uninstall -prompt", Parent(),
                                        SystemChangingFunctions(), cell, 90000);
            };
            const FaultRun faulted = run();
            cell.failure += FaultRunFailure(faulted) + Settle();
            if (!RemovableWhileActive()) cell.failure += " active, yet not offered by the list of installed programs;";
            if (BystanderFootprint() != bystanders_) cell.failure += " others' records changed;";
            // A refusal keeps the entry for a rerun only while a registration
            // stays active. The one exception: the refused deletion of the entry itself.
            const bool entryDeletion =
                cell.call.function == "RegDeleteKeyW" && cell.call.detail == kUninstallEntry;
            const bool active = ToolbarActive();
            if (refused && !active) {
                if (!UninstallProgram().empty() && !entryDeletion)
                    cell.failure += " nothing is active, yet the list offers the toolbar;";
                if (AsksForARerun(faulted.run.dialogs)) cell.failure += " it asks for a rerun that is not needed;";
            }
            if (kind.everyRunMeetsIt && active) {
                // An unregistration that always fails: the entry stays for
                // every rerun, which meets the same.
                const FaultRun rerun = run();
                if (rerun.run.timedOut) cell.failure += " the rerun did not end: " + rerun.run.hang + ";";
                cell.failure += Settle();
                if (!ToolbarActive() || !RemovableWhileActive())
                    cell.failure += " after the rerun, not offered while active;";
                cell.failure += LogOfFailure(cell.failure);
                return;
            }
            if (!kind.everyRunMeetsIt && !UninstallProgram().empty()) {
                const FaultRun rerun = Uninstall(CallFault::None, 0);
                if (rerun.run.timedOut) cell.failure += " the rerun did not end: " + rerun.run.hang + ";";
                cell.failure += Settle();
            }
            cell.failure += Restart();
            cell.failure += DeferredJobRan();
            std::vector<std::string> expected = removed;
            std::vector<std::string> left = ToolbarFootprint();
            if (refused && HandsOverThroughTheCopy(cell.call)) {
                // The system itself deleted the folder at the start: there
                // was no copy to run, or it had no RunOnce entry to run it.
                const auto copyLine = [](const std::string& line) { return line.rfind("temporary copy", 0) == 0; };
                std::erase_if(expected, copyLine);
                std::erase_if(left, copyLine);
            }
            const std::vector<std::string> differences = Differences(expected, left);
            // A refused step leaves what it acts on, and nothing else; a kill
            // leaves nothing once the rerun is done.
            const std::string unexpected = refused ? UnrelatedLeftovers(differences, cell.call)
                                                   : Describe(expected, left);
            if (!unexpected.empty()) cell.failure += " after the next start:" + unexpected;
            if (BystanderFootprint() != bystanders_) cell.failure += " others' records changed at the end;";
            cell.failure += LogOfFailure(cell.failure);
        });
    ExpectEveryCellPasses("uninstall", cells);
    WriteTable("uninstall", clean.calls, cells);
}

}  // namespace
