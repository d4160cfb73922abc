// Runs of the setup program for one install folder that meet: an install
// while an uninstall reports, two uninstalls from the list, two unattended
// installs, an install and the -df job of its folder, a run killed while it
// holds the lock. One run is held at a chosen call of its own (the fault
// harness stops it there, as its debugger) while the other runs, so the runs
// meet at that very step every time. Afterwards the toolbar is either listed
// and whole, or not listed and nothing of it registered; a refused run
// changed nothing and said why.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "call_faults.h"
#include "harness.h"
#include "http_recorder.h"
#include "install_helpers.h"
#include "log_reader.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kPassword[] = "one at a time";
const char kFixtureMarkers[] = "Software\\KestrovaFixture\\Registered";
const char kAlreadyRunning[] = "Setup of Sample Bar is already running. Finish it, then try again.";

// The calls at which a run is held: its first file copy (the install's, after
// its questions), its report to the statistics server (the uninstall's), its
// first deletion through a handle (the -df job's).
const WatchedFunction kCopy{"kernel32.dll", "CopyFileW", 3, FailureResult::False, 2};
const WatchedFunction kReport{"wininet.dll", "HttpSendRequestA", 5, FailureResult::False, 0};
const WatchedFunction kDeletion{"kernel32.dll", "SetFileInformationByHandle", 4, FailureResult::False, 0};

// The password, Yes to the question, OK to any message.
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

// What of the toolbar is in the system: its files, its entry in the list of
// installed programs, a pending deletion and every registration.
std::vector<std::string> Traces() {
    std::vector<std::string> traces;
    for (const std::string& file : ListTree(kInstallFolder)) traces.push_back("file " + file);
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry)) traces.push_back("listed");
    if (GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey)) traces.push_back("deletion pending");
    for (const std::string& module : RegValueNames(HKEY_CURRENT_USER, kFixtureMarkers))
        traces.push_back("registered " + module);
    if (RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey + "\\InprocServer32")) traces.push_back("registered main module");
    if (RegKeyExists(HKEY_CLASSES_ROOT, std::string(kScannerClassKey) + "\\InprocServer32"))
        traces.push_back("registered scanner");
    if (RegKeyExists(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey)) traces.push_back("scanner marker");
    std::sort(traces.begin(), traces.end());
    return traces;
}

// A whole install of the sample package, as Traces shows it.
std::vector<std::string> WholeInstall() {
    std::vector<std::string> traces = {"listed",
                                       "registered BundleHelper.dll",
                                       "registered SampleBar.dll",
                                       "registered SampleHelper.dll",
                                       "registered main module",
                                       "registered scanner",
                                       "registered tivra.dll",
                                       "scanner marker"};
    for (const std::string& file : kInstalledFiles) traces.push_back("file " + file);
    std::sort(traces.begin(), traces.end());
    return traces;
}

// The lock files left in the Windows folder.
std::vector<std::string> LockFilesLeft() {
    std::vector<std::string> left;
    WIN32_FIND_DATAA entry;
    const HANDLE find = FindFirstFileA("C:\\windows\\kestrova-setup-*", &entry);
    if (find == INVALID_HANDLE_VALUE) return left;
    do left.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return left;
}

class RunLock : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        const std::string browser = StageRecorder("run-lock-browser") + "recorder.exe";
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", Quote(browser) + " -nohome");
        SetRegString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", Quote(browser) + " \"%1\"");
        package_ = StagePackage("run-lock-package");
        log_ = package_ + "setup.log";
        WritePrivateProfileStringA("Settings", "LogFile", log_.c_str(), (package_ + "toolbar.ini").c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, (package_ + "toolbar.ini").c_str());
    }
    void TearDown() override {
        CleanUp();
        RemoveTree("C:\\tests\\run-lock-browser");
        RemoveTree("C:\\tests\\run-lock-package");
    }
    static void CleanUp() {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
    }

    std::string SilentInstallCommand() const { return Quote(package_ + "uninstall.exe") + " -install -silent"; }

    RunResult SilentInstall() const {
        RunResult run = RunProgram(SilentInstallCommand(), PressInTurn({}), 60000);
        EXPECT_TRUE(run.started && !run.timedOut) << run.hang;
        return run;
    }

    // An unattended install refused while another run holds the lock: exit
    // code 16, its message in the log, and nothing of the system changed.
    void ExpectRefusedInstall() const {
        const std::vector<std::string> before = Traces();
        const RunResult refused = SilentInstall();
        EXPECT_EQ(refused.exitCode, 16u);
        EXPECT_TRUE(refused.dialogs.empty());
        EXPECT_EQ(Traces(), before);
        ExpectInOrder(ReadLog(log_), {{"-install", "message", kAlreadyRunning, "not shown: silent install"},
                                      {"-install", "exit code", "16", "another setup of the install folder runs"}});
    }

    // Installs, then stores the parent's password and the statistics server.
    void InstallForTheParent() const {
        ASSERT_EQ(SilentInstall().exitCode, 0u);
        ASSERT_TRUE(OwnedProgramsEnded());
        SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
        SeedStatistics();
    }

    static std::string UninstallCommand() {
        return GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString").value_or("(not listed)");
    }

    // The uninstall from the list, held at its report while `whileHeld` runs.
    static FaultRun UninstallHeldAtItsReport(const std::function<void()>& whileHeld) {
        return RunWithCallFault(UninstallCommand(), Parent(), {kReport}, CallFault::Held, 1, 90000, whileHeld);
    }

    // The next system start.
    static void Restart() {
        const RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000);
        ASSERT_TRUE(boot.started && !boot.timedOut) << boot.hang;
    }

    std::string package_;
    std::string log_;
    SavedRegistryValue savedBrowser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    SavedRegistryValue savedShell_{HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""};
};

// A parent installs again while the uninstall waits for its statistics server.
TEST_F(RunLock, AnInstallWhileAnUninstallReportsIsRefusedAndTheToolbarIsWhollyRemoved) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    InstallForTheParent();
    const FaultRun uninstall = UninstallHeldAtItsReport([&] { ExpectRefusedInstall(); });
    ASSERT_TRUE(uninstall.landed && !uninstall.run.timedOut) << uninstall.run.hang;
    EXPECT_EQ(uninstall.run.dialogs.size(), 2u);  // the password, the question
    ASSERT_TRUE(OwnedProgramsEnded());
    Restart();
    EXPECT_EQ(Traces(), std::vector<std::string>{});
}

// A second click on the entry in the list while the first uninstall reports:
// the second is told, and only the first reports and uninstalls.
TEST_F(RunLock, TwoUninstallsFromTheListAtOnceSendOneReport) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    InstallForTheParent();
    RunResult second;
    const FaultRun first = UninstallHeldAtItsReport([&] { second = RunProgram(UninstallCommand(), Parent(), 60000); });
    ASSERT_TRUE(first.landed && !first.run.timedOut) << first.run.hang;
    ASSERT_TRUE(second.started && !second.timedOut) << second.hang;
    ASSERT_EQ(second.dialogs.size(), 3u);
    EXPECT_EQ(second.dialogs[2], Box("Setup", kAlreadyRunning, Icon::Warning, {IDOK}));
    EXPECT_EQ(first.run.dialogs.size(), 2u);
    size_t posts = 0;
    for (const HttpRequest& request : server.Requests()) posts += request.requestLine.rfind("POST ", 0) == 0;
    EXPECT_EQ(posts, 1u);
    ASSERT_TRUE(OwnedProgramsEnded());
    Restart();
    EXPECT_EQ(Traces(), std::vector<std::string>{});
}

// The uninstall's bundle unregistration (regsvr32 /u, started without
// waiting) still runs when the uninstall comes to delete Cache: the uninstall
// waits for it, holding the lock, so that it cannot undo an install made
// right after.
TEST_F(RunLock, TheLockStaysUntilTheBundleUnregistrationTheUninstallStartedHasEnded) {
    InstallForTheParent();
    const std::string release = package_ + "release-bundle-helper";
    ASSERT_TRUE(SetEnvironmentVariableA("KESTROVA_FIXTURE_HOLD", ("BundleHelper.dll=" + release).c_str()));
    std::atomic<bool> ended{false};
    RunResult uninstall;
    std::thread first([&] {
        uninstall = RunProgram(UninstallCommand(), Parent(), 90000);
        ended = true;
    });
    EXPECT_TRUE(WaitUntil("the uninstall's step before Cache", [] { return !RegKeyExists(HKEY_CURRENT_USER, kBaseKey); },
                          60000));
    EXPECT_FALSE(ended);
    ExpectRefusedInstall();
    WriteFileBytes(release, "go");
    first.join();
    SetEnvironmentVariableA("KESTROVA_FIXTURE_HOLD", nullptr);
    ASSERT_TRUE(uninstall.started && !uninstall.timedOut) << uninstall.hang;
    ASSERT_TRUE(OwnedProgramsEnded());
    EXPECT_EQ(SilentInstall().exitCode, 0u);
    ASSERT_TRUE(OwnedProgramsEnded());
    EXPECT_EQ(Traces(), WholeInstall());
}

// Two unattended installs at once (a deployment tool that retries): the
// second is refused while the first holds the lock. When the first is killed
// there, it leaves nothing that keeps the next run out.
TEST_F(RunLock, TwoUnattendedInstallsAtOnceAndOneKilledWhileItHoldsTheLock) {
    const struct {
        const char* name;
        CallFault first;
    } cases[] = {
        {"the first goes on", CallFault::Held},
        {"the first is killed while it holds the lock", CallFault::KillBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUp();
        DeleteFileA(log_.c_str());
        const FaultRun first = RunWithCallFault(SilentInstallCommand(), nullptr, {kCopy}, c.first, 1, 60000,
                                                [&] { ExpectRefusedInstall(); });
        ASSERT_TRUE(first.landed && !first.run.timedOut) << first.run.hang;
        ASSERT_TRUE(OwnedProgramsEnded());
        if (c.first == CallFault::Held) {
            EXPECT_EQ(first.run.exitCode, 0u);
        } else {
            EXPECT_EQ(LockFilesLeft(), std::vector<std::string>{});
            EXPECT_EQ(SilentInstall().exitCode, 0u);
            ASSERT_TRUE(OwnedProgramsEnded());
        }
        EXPECT_EQ(Traces(), WholeInstall());
        EXPECT_EQ(LockFilesLeft(), std::vector<std::string>{});
    }
}

// A logon script installs while the -df job of the folder runs (started here
// directly, as the next start would start it after an uninstall): whichever
// came first, the toolbar ends whole or wholly removed.
TEST_F(RunLock, AnInstallAndTheDeferredDeletionOfItsFolderMeet) {
    const std::string deletion =
        Quote(package_ + "uninstall.exe") + " -df " + Quote(kInstallFolder) + " -log " + Quote(log_);
    const struct {
        const char* name;
        bool deletionFirst;
    } cases[] = {
        {"the install comes while the -df job deletes", true},
        {"the -df job comes while the install runs", false},
    };
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUp();
        InstallForTheParent();
        const RunResult uninstall = RunProgram(UninstallCommand(), Parent(), 60000);
        ASSERT_TRUE(uninstall.started && !uninstall.timedOut) << uninstall.hang;
        ASSERT_TRUE(OwnedProgramsEnded());
        ASSERT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
        ASSERT_TRUE(FolderExists(kInstallFolder));
        // The next start's own runs of the hand-over do not come into it.
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey);
        DeleteFileA(log_.c_str());
        if (c.deletionFirst) {
            const FaultRun deleted = RunWithCallFault(deletion, nullptr, {kDeletion}, CallFault::Held, 1, 60000,
                                                      [&] { ExpectRefusedInstall(); });
            ASSERT_TRUE(deleted.landed && !deleted.run.timedOut) << deleted.run.hang;
            ASSERT_TRUE(OwnedProgramsEnded());
            EXPECT_EQ(Traces(), std::vector<std::string>{});
            continue;
        }
        PROCESS_INFORMATION started{};
        const FaultRun installed = RunWithCallFault(SilentInstallCommand(), nullptr, {kCopy}, CallFault::Held, 1, 60000, [&] {
            ASSERT_TRUE(StartOwnedProgram(deletion, "", 0, started));
            CloseHandle(started.hThread);
            // It waits for the install (or, not waiting, has already ended).
            EXPECT_TRUE(WaitUntil("the -df job waiting for the install", [&] {
                return WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0 ||
                       ReadFileBytes(log_).value_or("").find("| -df | run lock |") != std::string::npos;
            }));
        });
        ASSERT_TRUE(installed.landed && !installed.run.timedOut) << installed.run.hang;
        EXPECT_EQ(installed.run.exitCode, 0u);
        EXPECT_EQ(WaitForSingleObject(started.hProcess, 30000), WAIT_OBJECT_0);
        CloseHandle(started.hProcess);
        ASSERT_TRUE(OwnedProgramsEnded());
        EXPECT_EQ(Traces(), WholeInstall());
        ExpectInOrder(ReadLog(log_),
                      {{"-df", "run lock", "", "taken by a setup of the folder: waiting for its end, 60 s at most"},
                       {"-df", "run lock", "",
                        "held; the list of installed programs names the folder (InstallLocation " + kInstallFolder +
                            "): it stays"}});
    }
}

}  // namespace
