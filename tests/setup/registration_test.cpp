// Module registration in process, under Wine with the real registry and
// regsvr32.exe: running programs hidden, registration entry points, version
// resources, the bundle list and the shared scanner module.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "class_id.h"
#include "context.h"
#include "files.h"
#include "harness.h"
#include "install_helpers.h"
#include "job_run.h"
#include "entry_point_guard.h"
#include "modules.h"
#include "process.h"
#include "win32/handles.h"

using namespace harness;

namespace {

const std::string kScannerServer = std::string(sample_package::kScannerClassKey) + "\\InprocServer32";
const std::string kScannerFolder = CommonFilesFolder() + "scanner\\";
const std::string kScannerTarget = kScannerFolder + "tivra.dll";
const std::string kMarkers = "Software\\KestrovaFixture\\Registered";
const ClosingTexts kClosing = {"unfinished:", "rerun", "left:", "nothing to rerun"};

std::optional<std::string> Marker(const std::string& moduleFile) {
    return GetRegString(HKEY_CURRENT_USER, kMarkers, moduleFile);
}

std::string Upper(std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::vector<std::string> Sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Sets KESTROVA_FIXTURE_FAIL for this process and the programs it starts.
class FailingModules {
public:
    explicit FailingModules(const char* names) { SetEnvironmentVariableA("KESTROVA_FIXTURE_FAIL", names); }
    ~FailingModules() { SetEnvironmentVariableA("KESTROVA_FIXTURE_FAIL", nullptr); }
};

// ---- RunHiddenAndWait ----------------------------------------------------------

TEST(RunHiddenAndWait, ReturnsTheExitCodeOfTheEndedProgram) {
    for (const auto& [parameters, code] : {std::pair{"/c exit 7", 7ul}, std::pair{"/c exit 0", 0ul}}) {
        const ProgramExit exit = RunHiddenAndWait("cmd.exe", parameters);
        EXPECT_TRUE(exit.ran) << parameters;
        EXPECT_EQ(exit.code, code) << parameters;
    }
    // regsvr32.exe itself, found by the shell's search: a missing module is an error.
    const ProgramExit missing = RunHiddenAndWait("regsvr32.exe", " -s \"C:\\no\\such\\module.dll\"");
    EXPECT_TRUE(missing.ran);
    EXPECT_NE(missing.code, 0ul);
}

TEST(RunHiddenAndWait, PassesTheParametersAndWaitsForTheEnd) {
    const std::string folder = StageRecorder("KRegRun");
    const ProgramExit exit = RunHiddenAndWait(folder + "recorder.exe", " -s \"C:\\a folder\\m.dll\"");
    EXPECT_TRUE(exit.ran);
    EXPECT_EQ(exit.code, 0ul);
    // Read at once: the program has ended when the call returns.
    const auto lines = RecordedLines(folder);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ArgumentsOf(lines[0]), "-s \"C:\\a folder\\m.dll\"");
    RemoveTree(folder);
}

TEST(RunHiddenAndWait, AProgramThatCannotStartFailsAtOnceWithTheSystemsError) {
    const auto start = std::chrono::steady_clock::now();
    for (const char* program : {"kestrova-no-such-program.exe", "C:\\no\\such\\folder\\program.exe"}) {
        const ProgramExit exit = RunHiddenAndWait(program, " -s");
        EXPECT_FALSE(exit.ran) << program;
        EXPECT_NE(exit.ran.Error(), 0ul) << program;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// ---- RegisterModule and UnregisterModuleIfPresent ------------------------------------

class ModuleEntryPoints : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = FreshFolder("KRegModule");
        CopyFileOrFail(SamplePackageFolder() + "SampleBar.dll", folder_ + "SampleBar.dll");
        path_ = folder_ + "SampleBar.dll";
        classKey_ = "CLSID\\" + FormatClassId(DeriveClassIdBytes("KRegModule"));
    }
    void TearDown() override {
        DeleteRegTree(HKEY_CLASSES_ROOT, classKey_);
        DeleteRegTree(HKEY_CURRENT_USER, "Software\\KestrovaFixture");
        RemoveTree(folder_);
    }
    // The main module stand-in reads how to end from the toolbar.ini beside it.
    void Behave(const std::string& onRegister, const std::string& onUnregister) {
        WriteFileBytes(folder_ + "toolbar.ini", "[Main]\r\nModuleKey=KRegModule\r\n[Fixture]\r\nRegister=" +
                                                    onRegister + "\r\nUnregister=" + onUnregister + "\r\n");
    }
    bool Loaded() const { return GetModuleHandleA(path_.c_str()) != nullptr; }

    std::string folder_, path_, classKey_;
};

TEST_F(ModuleEntryPoints, SucceedOnlyWithStatusZeroAndUnloadTheModule) {
    const struct {
        const char* behaviour;
        bool succeeds;
        unsigned long error;  // what the failure carries: the entry point's status, none for S_FALSE
    } cases[] = {{"ok", true, 0},
                 {"sfalse", false, 0},
                 {"fail", false, static_cast<unsigned long>(E_FAIL)},
                 {"crash", false, static_cast<unsigned long>(E_UNEXPECTED)},
                 {"raise", false, static_cast<unsigned long>(E_UNEXPECTED)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Behave(c.behaviour, c.behaviour);
        DeleteRegTree(HKEY_CLASSES_ROOT, classKey_);
        const Outcome registered = RegisterModule(path_).outcome;
        EXPECT_EQ(registered.Succeeded(), c.succeeds);
        EXPECT_EQ(registered.Error(), c.error);
        EXPECT_FALSE(Loaded());
        if (c.succeeds) {
            EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, classKey_ + "\\InprocServer32", ""), path_);
        }

        SetRegString(HKEY_CLASSES_ROOT, classKey_ + "\\InprocServer32", "", path_);
        const Outcome unregistered = UnregisterModuleIfPresent(path_).outcome;
        EXPECT_EQ(unregistered.Succeeded(), c.succeeds);
        EXPECT_EQ(unregistered.Error(), c.error);
        EXPECT_FALSE(Loaded());
        if (c.succeeds) {
            EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, classKey_));
        }
    }
}

// Whether COM is initialised on this thread: creating the component
// categories manager needs it.
bool ComInitialised() {
    CLSID manager{};
    IID unknown{};
    CLSIDFromString(L"{0002E005-0000-0000-C000-000000000046}", &manager);
    IIDFromString(L"{00000000-0000-0000-C000-000000000046}", &unknown);
    IUnknown* object = nullptr;
    const HRESULT created = CoCreateInstance(manager, nullptr, CLSCTX_INPROC_SERVER, unknown, reinterpret_cast<void**>(&object));
    if (object) object->Release();
    return created != CO_E_NOTINITIALIZED;
}

// A module whose entry points use COM (the component categories manager)
// registers and unregisters whatever this thread's COM was before, and the
// thread's COM is as it was afterwards.
TEST_F(ModuleEntryPoints, AModuleWhoseEntryPointsUseComRegistersOnAThreadInEveryComState) {
    CopyFileOrFail(FixtureFolder() + "com\\SampleBar.dll", path_);
    Behave("ok", "ok");
    const struct {
        const char* state;
        DWORD model;  // 0: COM not initialised
    } cases[] = {{"not initialised", 0},
                 {"apartment-threaded", COINIT_APARTMENTTHREADED},
                 {"multithreaded", COINIT_MULTITHREADED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_FALSE(ComInitialised());
        if (c.model) ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, c.model)));
        const ModuleCall registered = RegisterModule(path_);
        EXPECT_TRUE(registered) << std::hex << registered.outcome.Error();
        EXPECT_FALSE(registered.comFailed);
        EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, classKey_ + "\\InprocServer32", ""), path_);
        EXPECT_EQ(UnregisterModuleIfPresent(path_).result, Unregistration::Done);
        EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, classKey_));
        EXPECT_EQ(ComInitialised(), c.model != 0);
        if (c.model) CoUninitialize();
    }
    EXPECT_FALSE(ComInitialised());
}

LONG WINAPI SentinelFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

// Whether another thread of this process can still load a module, use the
// heap and write the registry, within a bounded wait: a lock left held by the
// abandoned frames of a failed entry point would make it hang.
struct LockProbe {
    std::string modulePath;
    volatile bool succeeded = false;
};

DWORD WINAPI ProbeLocks(void* parameter) {
    auto* probe = static_cast<LockProbe*>(parameter);
    HMODULE module = LoadLibraryA(probe->modulePath.c_str());
    void* block = HeapAlloc(GetProcessHeap(), 0, 1 << 16);
    HKEY key = nullptr;
    const bool wrote = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KestrovaFixture\\Guard", 0, nullptr, 0,
                                       KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    probe->succeeded = module && block && wrote;
    if (block) HeapFree(GetProcessHeap(), 0, block);
    if (module) FreeLibrary(module);
    return 0;
}

// Whether another thread of this process can still load a module, use the
// heap and write the registry, within a bounded wait: a lock left held by the
// abandoned frames of a failed entry point would make it hang.
bool AnotherThreadCanLoadAllocateAndWrite(const std::string& modulePath) {
    auto* probe = new LockProbe{modulePath};
    HANDLE thread = CreateThread(nullptr, 0, ProbeLocks, probe, 0, nullptr);
    if (!thread) return false;
    const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!ended) return false;  // the probe stays with the hanging thread
    const bool succeeded = probe->succeeded;
    delete probe;
    return succeeded;
}

TEST_F(ModuleEntryPoints, AfterAnErrorInTheEntryPointTheProcessAndItsLocksStayUsable) {
    for (const char* behaviour : {"crash", "raise"}) {
        SCOPED_TRACE(behaviour);
        Behave(behaviour, behaviour);
        SetUnhandledExceptionFilter(SentinelFilter);
        EXPECT_FALSE(RegisterModule(path_));
        EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &SentinelFilter);  // the filter before the call is back
        EXPECT_FALSE(Loaded());
        EXPECT_TRUE(AnotherThreadCanLoadAllocateAndWrite(path_));
        // The same thread goes on: the next registration runs and succeeds.
        Behave("ok", "ok");
        EXPECT_TRUE(RegisterModule(path_));
        EXPECT_TRUE(UnregisterModuleIfPresent(path_).outcome);
    }
}

// An entry point whose own thread raises a continuable error, which only the
// filter set before the guarded call may answer.
struct OtherThreadFault {
    static inline volatile DWORD faultingThread = 0;
    static inline volatile LONG seenByEarlierFilter = 0;

    static LONG WINAPI EarlierFilter(EXCEPTION_POINTERS* exception) {
        if (exception->ExceptionRecord->ExceptionCode != 0xE0000017) return EXCEPTION_CONTINUE_SEARCH;
        if (GetCurrentThreadId() == faultingThread) InterlockedIncrement(&seenByEarlierFilter);
        return EXCEPTION_CONTINUE_EXECUTION;  // RaiseException returns
    }
    static DWORD WINAPI RaiseOnce(void*) {
        faultingThread = GetCurrentThreadId();
        RaiseException(0xE0000017, 0, 0, nullptr);
        return 0;
    }
    static HRESULT STDAPICALLTYPE EntryPoint() {
        HANDLE thread = CreateThread(nullptr, 0, RaiseOnce, nullptr, 0, nullptr);
        if (!thread) return E_FAIL;
        const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
        CloseHandle(thread);
        return ended ? S_OK : E_FAIL;
    }
};

TEST(EntryPointGuard, AnErrorOfAnotherThreadGoesToTheFilterSetBefore) {
    SetUnhandledExceptionFilter(OtherThreadFault::EarlierFilter);
    EXPECT_EQ(CallEntryPointGuarded(OtherThreadFault::EntryPoint), S_OK);
    EXPECT_EQ(OtherThreadFault::seenByEarlierFilter, 1);
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &OtherThreadFault::EarlierFilter);
}

TEST_F(ModuleEntryPoints, FailWithoutAModuleOrAnEntryPoint) {
    EXPECT_FALSE(RegisterModule(folder_ + "absent.dll"));
    EXPECT_FALSE(UnregisterModuleIfPresent(folder_ + "absent.dll").outcome);
    EXPECT_FALSE(RegisterModule(folder_));  // a folder
    // A module without the entry points loads, but is no registration.
    EXPECT_FALSE(RegisterModule("kernel32.dll"));
    EXPECT_EQ(UnregisterModuleIfPresent("C:\\windows\\system32\\kernel32.dll").result, Unregistration::CannotLoad);
}

// ---- GetFileVersionText --------------------------------------------------------------

TEST(GetFileVersionText, ReadsTheFixedFileVersion) {
    EXPECT_EQ(GetFileVersionText(ScannerBuilt("2.0.0.0")), "2.0.0.0");
    EXPECT_EQ(GetFileVersionText(ScannerBuilt("2.0.0.10")), "2.0.0.10");  // the product version (9.9.9.9) is not used
    EXPECT_EQ(GetFileVersionText(RecorderBuilt()), "");                   // no version resource
    EXPECT_EQ(GetFileVersionText(SamplePackageFolder() + "toolbar.ini"), "");
    EXPECT_EQ(GetFileVersionText("C:\\no\\such\\file.dll"), "");
}

// ---- the bundle list --------------------------------------------------------------------

class BundleList : public ::testing::Test {
protected:
    void SetUp() override {
        package_ = FreshFolder("KRegBundle");
        recorderFolder_ = StageRecorder("KRegBundle-shell");
        // As at the uninstall, which runs from the install folder.
        context_.programFolder = package_;
        context_.installFolder = package_;
    }
    void TearDown() override {
        EXPECT_TRUE(OwnedProgramsEnded());
        DeleteRegTree(HKEY_CURRENT_USER, "Software\\KestrovaFixture");
        RemoveTree(package_);
        RemoveTree(recorderFolder_);
    }
    void Settle() {
        EXPECT_TRUE(OwnedProgramsEnded());
    }
    std::string package_, recorderFolder_;
    SetupContext context_;
    JobRun job_{context_, Speech::Shown, kClosing};
};

TEST_F(BundleList, InstallStartsEachLinesCommandAndUninstallUndoesOnlyTheStandardOne) {
    const std::string cache = package_ + "Cache\\";
    const std::string recorder = recorderFolder_ + "recorder.exe";
    for (const char* name : {"standard.dll", "capital.dll", "named.dll"})
        CopyFileOrFail(SamplePackageFolder() + "BundleHelper.dll", cache + name);
    WriteFileBytes(cache + "bundle.cfg",
                   "standard.dll=regsvr32.exe /s \"%s\"\r\n"
                   "capital.dll=regsvr32.exe /S \"%s\"\r\n"   // another template: runs, is not undone
                   "dir\\named.dll=regsvr32.exe /s \"%s\"\r\n" // only the file name counts
                   "skipped.dll=-\r\n"
                   "recorded.dll=" + recorder + " %s\r\n"
                   "bad-d.dll=" + recorder + " %d\r\n"
                   "bad-n.dll=" + recorder + " %n %n %n\r\n"
                   "bad-x.dll=" + recorder + " %x%x%x%x\r\n"
                   "bad-six.dll=" + recorder + " %s%s%s%s%s%s\r\n"
                   "STANDARD.DLL=" + recorder + " second line of the same name\r\n");

    RegisterBundle(job_);
    Settle();
    // The line that repeats the name in capitals runs that name's first template
    // too, a second registration of the same file; which of the two ends last varies.
    EXPECT_EQ(Upper(Marker("standard.dll").value_or("")), Upper(cache + "standard.dll"));
    EXPECT_EQ(Marker("capital.dll"), cache + "capital.dll");
    EXPECT_EQ(Marker("named.dll"), cache + "named.dll");
    EXPECT_EQ(RecordedLines(recorderFolder_), std::vector<std::string>{recorder + " " + cache + "recorded.dll"});

    UnregisterBundle(job_);
    Settle();
    EXPECT_FALSE(Marker("standard.dll").has_value());
    EXPECT_FALSE(Marker("named.dll").has_value());
    EXPECT_EQ(Marker("capital.dll"), cache + "capital.dll");
    EXPECT_EQ(RecordedLines(recorderFolder_).size(), 1u);  // nothing else was started
}

TEST_F(BundleList, ACommandTooLongForACommandLineStartsNothing) {
    const std::string recorder = recorderFolder_ + "recorder.exe";
    // The longest command line the system starts has 32,766 characters.
    const auto commandOf = [&](size_t length, const char* tag) {
        const std::string head = recorder + " " + tag + " ";
        return head + std::string(length - head.size(), 'x');
    };
    WriteFileBytes(package_ + "Cache\\bundle.cfg", "fits.dll=" + commandOf(32766, "fits") + "\r\n" +
                                                       "over.dll=" + commandOf(32767, "over") + "\r\n");
    RegisterBundle(job_);
    Settle();
    const auto lines = RecordedLines(recorderFolder_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(recorder + " fits xxx", 0), 0u);
}

// The bundle's commands show their windows in every job but the unattended
// install: the uninstall's too, with or without -prompt, which is about its
// messages alone.
TEST_F(BundleList, CommandWindowsShowInEveryJobButTheUnattendedInstall) {
    const std::string recorder = recorderFolder_ + "recorder.exe";
    WriteFileBytes(package_ + "Cache\\bundle.cfg", "shown.dll=" + recorder + " show-state %s\r\n");
    const struct {
        const char* job;
        Speech speech;
        const char* show;
    } cases[] = {
        {"install", Speech::Shown, "show=5"},
        {"uninstall without -prompt", Speech::LoggedOnly, "show=5"},
        {"unattended install", Speech::Unattended, "show=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        DeleteFileA((recorderFolder_ + "recorder.log").c_str());
        RegisterBundle(JobRun{context_, c.speech, kClosing});
        Settle();
        const auto lines = RecordedLines(recorderFolder_);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], recorder + " show-state " + package_ + "Cache\\shown.dll " + c.show);
    }
}

TEST_F(BundleList, AMissingListStartsNothing) {
    RegisterBundle(job_);
    UnregisterBundle(job_);
    Settle();
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMarkers));
    EXPECT_EQ(job_.unfinished, UnfinishedWork{});
}

// A list that is there and cannot be read may name registered modules: the
// uninstall keeps what a rerun needs to unregister them.
TEST_F(BundleList, AListThatCannotBeReadLeavesTheUnregistrationUnfinished) {
    const std::string list = package_ + "Cache\\bundle.cfg";
    WriteFileBytes(list, "standard.dll=regsvr32.exe /s \"%s\"\r\n");
    UniqueFileHandle held(CreateFileA(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held) << "cannot hold " << list;
    UnregisterBundle(job_);
    EXPECT_EQ(job_.unfinished, UnfinishedWork{"the unregistration of the bundle's modules"});
}

// ---- the scanner module -----------------------------------------------------------------

class ScannerModule : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        context_.moduleKey = "KRegScanner";
        context_.programFolder = FreshFolder("KRegScanner");
        context_.installFolder = context_.programFolder + "install\\";
        context_.commonFilesFolder = CommonFilesFolder();
        MakeFolders(context_.installFolder + "Cache");
    }
    void TearDown() override {
        CleanUp();
        RemoveTree(context_.programFolder);
    }
    static void CleanUp() {
        DeleteRegTree(HKEY_CLASSES_ROOT, sample_package::kScannerClassKey);
        DeleteRegTree(HKEY_CLASSES_ROOT, "tivra\\KRegScanner");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "tivra");  // only when no other key is left in it
        DeleteRegTree(HKEY_CURRENT_USER, "Software\\KestrovaFixture");
        RemoveTree(kScannerFolder);
    }
    static std::optional<std::string> MarkerPath() { return GetRegString(HKEY_CLASSES_ROOT, "tivra\\KRegScanner", ""); }
    static std::optional<std::string> Registered() { return GetRegString(HKEY_CLASSES_ROOT, kScannerServer, ""); }

    SetupContext context_;
    JobRun job_{context_, Speech::Shown, kClosing};
};

TEST_F(ScannerModule, ANewerRegisteredCopyStaysAndAnyOtherIsReplaced) {
    const std::string elsewhere = "C:\\elsewhere\\tivra.dll";
    const struct {
        const char* what;
        std::optional<std::string> installed;   // version in the scanner folder
        std::optional<std::string> registered;  // a scanner registration already there
        std::optional<std::string> supplied;    // version in the install folder's Cache
        bool failRegistration;
        std::string after;                      // version in the scanner folder afterwards
        bool registers;                         // registered from the scanner folder, marker written
    } cases[] = {
        {"newer registered copy stays", "2.0.0.1", elsewhere, "2.0.0.0", false, "2.0.0.1", false},
        {"unregistered newer copy is replaced", "2.0.0.1", {}, "2.0.0.0", false, "2.0.0.0", true},
        {"equal versions are replaced and marked", "2.0.0.1", elsewhere, "2.0.0.1", false, "2.0.0.1", true},
        {"10 is newer than 9", "2.0.0.10", elsewhere, "2.0.0.9", false, "2.0.0.10", false},
        {"9 is older than 10", "2.0.0.9", elsewhere, "2.0.0.10", false, "2.0.0.10", true},
        {"registered, but no copy in the folder", {}, elsewhere, "2.0.0.0", false, "2.0.0.0", true},
        {"fresh machine", {}, {}, "2.0.0.1", false, "2.0.0.1", true},
        {"registration fails: copied, no marker", {}, {}, "2.0.0.1", true, "2.0.0.1", false},
        {"nothing supplied", "2.0.0.0", {}, {}, false, "2.0.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CleanUp();
        DeleteFileA((context_.installFolder + "Cache\\tivra.dll").c_str());
        if (c.installed) CopyFileOrFail(ScannerBuilt(*c.installed), kScannerTarget);
        if (c.registered) SetRegString(HKEY_CLASSES_ROOT, kScannerServer, "", *c.registered);
        if (c.supplied) CopyFileOrFail(ScannerBuilt(*c.supplied), context_.installFolder + "Cache\\tivra.dll");
        {
            FailingModules failing(c.failRegistration ? "tivra.dll" : "");
            InstallScannerModule(job_);
        }
        EXPECT_EQ(GetFileVersionText(kScannerTarget), c.after);
        if (c.registers) {
            EXPECT_EQ(MarkerPath(), kScannerTarget);
            EXPECT_EQ(Registered(), kScannerTarget);
        } else {
            EXPECT_FALSE(MarkerPath().has_value());
            EXPECT_EQ(Registered(), c.registered);
        }
    }
}

TEST_F(ScannerModule, TheScannerFolderIsMadeWithItsParents) {
    const std::string common = context_.programFolder + "common\\deeper";  // no backslash at the end
    context_.commonFilesFolder = common;
    CopyFileOrFail(ScannerBuilt("2.0.0.1"), context_.installFolder + "Cache\\tivra.dll");
    InstallScannerModule(job_);
    EXPECT_EQ(MarkerPath(), common + "\\scanner\\tivra.dll");
    EXPECT_EQ(GetFileVersionText(common + "\\scanner\\tivra.dll"), "2.0.0.1");
}

TEST_F(ScannerModule, UnregisteringRemovesTheMarkerOnlyOnceTheScannerIsUnregistered) {
    CopyFileOrFail(ScannerBuilt("2.0.0.1"), context_.installFolder + "Cache\\tivra.dll");

    // Registered by this key: registration, file and marker go.
    InstallScannerModule(job_);
    ASSERT_EQ(MarkerPath(), kScannerTarget);
    EXPECT_TRUE(UnregisterScannerModule(job_));
    EXPECT_FALSE(MarkerPath().has_value());
    EXPECT_FALSE(Registered().has_value());
    EXPECT_FALSE(FileExists(kScannerTarget));

    // The unregistration fails: marker and file stay, for a later run to finish with.
    InstallScannerModule(job_);
    {
        FailingModules failing("tivra.dll");
        EXPECT_FALSE(UnregisterScannerModule(job_));
    }
    EXPECT_EQ(MarkerPath(), kScannerTarget);
    EXPECT_EQ(Registered(), kScannerTarget);
    EXPECT_TRUE(FileExists(kScannerTarget));
    EXPECT_TRUE(UnregisterScannerModule(job_));
    EXPECT_FALSE(MarkerPath().has_value());
    EXPECT_FALSE(Registered().has_value());

    // A marker naming a file that is gone names nothing left to unregister:
    // it goes alone, and someone else's registration stays.
    InstallScannerModule(job_);
    SetRegString(HKEY_CLASSES_ROOT, "tivra\\KRegScanner", "", "C:\\gone\\tivra.dll");
    EXPECT_TRUE(UnregisterScannerModule(job_));
    EXPECT_FALSE(MarkerPath().has_value());
    EXPECT_TRUE(FileExists(kScannerTarget));
    EXPECT_EQ(Registered(), kScannerTarget);
    // No marker, nothing happens.
    EXPECT_TRUE(UnregisterScannerModule(job_));
    EXPECT_TRUE(FileExists(kScannerTarget));
    EXPECT_EQ(job_.leftovers, UnfinishedWork{});
    // Only the failed unregistration was left for a rerun.
    EXPECT_EQ(job_.unfinished, UnfinishedWork{"the unregistration of tivra.dll"});
}

// Without its marker no uninstall would ever unregister the scanner: a
// registration whose marker cannot be written is undone, and one that was
// there before the install stays as it was.
TEST_F(ScannerModule, ARegistrationWithoutItsMarkerIsUndone) {
    for (const bool registeredBefore : {false, true}) {
        SCOPED_TRACE(registeredBefore ? "registered before" : "registered by this install");
        CleanUp();
        CopyFileOrFail(ScannerBuilt("2.0.0.1"), context_.installFolder + "Cache\\tivra.dll");
        if (registeredBefore) SetRegString(HKEY_CLASSES_ROOT, kScannerServer, "", "C:\\elsewhere\\tivra.dll");
        {
            const WriteRefusingKey refusing(HKEY_CLASSES_ROOT, "tivra\\KRegScanner");
            EXPECT_FALSE(InstallScannerModule(job_));
        }
        EXPECT_FALSE(MarkerPath().has_value());
        EXPECT_EQ(Registered(), registeredBefore ? std::optional<std::string>(kScannerTarget) : std::nullopt);
        EXPECT_EQ(job_.unfinished, UnfinishedWork{});
        // Once the marker can be written, the next install registers and marks it.
        EXPECT_TRUE(InstallScannerModule(job_));
        EXPECT_EQ(MarkerPath(), kScannerTarget);
        EXPECT_EQ(Registered(), kScannerTarget);
    }
}

// The scanner folder and HKCR tivra go with the last toolbar's marker, and
// stay while another toolbar's marker names the scanner.
TEST_F(ScannerModule, TheScannerFolderAndTheMarkersKeyGoWithTheLastMarker) {
    const std::string other = "tivra\\KRegScannerOther";
    for (const bool anotherToolbar : {false, true}) {
        SCOPED_TRACE(anotherToolbar ? "another toolbar's marker" : "the last marker");
        CleanUp();
        CopyFileOrFail(ScannerBuilt("2.0.0.1"), context_.installFolder + "Cache\\tivra.dll");
        ASSERT_TRUE(InstallScannerModule(job_));
        if (anotherToolbar) SetRegString(HKEY_CLASSES_ROOT, other, "", kScannerTarget);
        EXPECT_TRUE(UnregisterScannerModule(job_));
        EXPECT_FALSE(MarkerPath().has_value());
        EXPECT_FALSE(FileExists(kScannerTarget));
        EXPECT_EQ(FolderExists(kScannerFolder), anotherToolbar);
        EXPECT_EQ(RegKeyExists(HKEY_CLASSES_ROOT, "tivra"), anotherToolbar);
        EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, other, ""),
                  anotherToolbar ? std::optional<std::string>(kScannerTarget) : std::nullopt);
        DeleteRegTree(HKEY_CLASSES_ROOT, other);
    }
    EXPECT_EQ(job_.leftovers, UnfinishedWork{});
    EXPECT_EQ(job_.unfinished, UnfinishedWork{});
}

// ---- folders ---------------------------------------------------------------------------

TEST(CreateFolderTree, MakesEveryMissingParent) {
    const std::string root = FreshFolder("KRegFolders");
    EXPECT_TRUE(CreateFolderTree(root + "a\\b\\c"));
    EXPECT_TRUE(FolderExists(root + "a\\b\\c"));
    EXPECT_TRUE(CreateFolderTree(root + "x\\y\\"));
    EXPECT_TRUE(FolderExists(root + "x\\y"));
    EXPECT_TRUE(CreateFolderTree(root + "x\\y"));  // already there
    WriteFileBytes(root + "file", "f");
    EXPECT_FALSE(CreateFolderTree(root + "file\\below"));  // cannot be made; nothing else happens
    EXPECT_FALSE(FolderExists(root + "file\\below"));
    EXPECT_EQ(ListTree(root), Sorted({"a\\", "a\\b\\", "a\\b\\c\\", "file", "x\\", "x\\y\\"}));
    RemoveTree(root);
}

}  // namespace
