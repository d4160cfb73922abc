// Where the setup program finds the DLLs and programs it uses. It runs as
// administrator from folders others can write; a version.dll, a wininet.dll or
// a regsvr32.exe put beside it, in its working folder or in the temporary
// folder (where its copy runs at the next start) must never be loaded or
// started. Under Wine such a DLL is preferred from the program's folder, as
// Windows prefers any DLL that is not a known DLL, when Wine's DLL overrides
// name it native-first: the tests set that in the prefix (the key
// HKCU\Software\Wine\DllOverrides, read by every program as it starts) while they run.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "install_helpers.h"
#include "call_faults.h"
#include "modules.h"
#include "system_dlls.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kPassword[] = "planting";

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string PlantedFolder() { return FixtureFolder() + "planted\\"; }

// What the fakes left in `folder`: "<name>.loaded" for a loaded DLL,
// "<name>.ran" for a started program.
std::vector<std::string> Traces(const std::string& folder) {
    std::vector<std::string> traces;
    for (const std::string& entry : ListTree(folder)) {
        const std::string_view name = entry;
        // A DLL's marker bears the name it was imported by: VERSION.dll, say.
        if (name.ends_with(".loaded") || name.ends_with(".ran")) traces.push_back(LowerAscii(entry));
    }
    std::sort(traces.begin(), traces.end());
    return traces;
}

class Planting : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dll : {"version", "wininet", "winmm"})
            SetRegString(HKEY_CURRENT_USER, kOverrides, dll, "native,builtin");
        RemoveSamplePackageInstall();
        package_ = StagePackage("planting-package");
        // No page to open: nothing but the setup program's own work runs.
        for (const char* page : {"InstalledPage", "UninstalledPage"})
            WritePrivateProfileStringA("Main", page, nullptr, (package_ + "toolbar.ini").c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, (package_ + "toolbar.ini").c_str());
        working_ = FreshFolder("planting-working-folder");
        temp_ = TempFolder();
    }

    // Puts the fakes (`files`, from fixtures/planted) into each folder.
    void Plant(std::initializer_list<const char*> files) {
        for (const std::string& folder : {package_, working_, temp_})
            for (const char* file : files) CopyFileOrFail(PlantedFolder() + file, folder + file);
    }

    void TearDown() override {
        for (const char* file : {"version.dll", "wininet.dll", "winmm.dll", "regsvr32.exe", "version.dll.loaded",
                                 "wininet.dll.loaded", "winmm.dll.loaded", "regsvr32.exe.ran", "plant_victim.exe",
                                 "version_reader.exe"})
            DeleteFileA((temp_ + file).c_str());
        RemoveSamplePackageInstall();
    }

    std::string package_;
    std::string working_;
    std::string temp_;
    // No browser is started by the pages the uninstall may still open.
    SavedRegistryValue browser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    static constexpr char kOverrides[] = "Software\\Wine\\DllOverrides";
    SavedRegistryValue versionOverride_{HKEY_CURRENT_USER, kOverrides, "version"};
    SavedRegistryValue wininetOverride_{HKEY_CURRENT_USER, kOverrides, "wininet"};
    SavedRegistryValue winmmOverride_{HKEY_CURRENT_USER, kOverrides, "winmm"};
};

// The measure of the other test: a program that imports the two DLLs and
// starts regsvr32.exe by its bare name loads and starts the fakes, beside it
// and in the temporary folder alike.
TEST_F(Planting, AProgramThatIsNotProtectedLoadsAndStartsTheFakes) {
    Plant({"version.dll", "wininet.dll", "regsvr32.exe"});
    const std::vector<std::string> all = {"regsvr32.exe.ran", "version.dll.loaded", "wininet.dll.loaded"};
    for (const std::string& folder : {package_, temp_}) {
        CopyFileOrFail(FixtureFolder() + "plant_victim.exe", folder + "plant_victim.exe");
        const RunResult run = RunProgram(Quote(folder + "plant_victim.exe"), nullptr, 30000, working_);
        ASSERT_TRUE(run.started && !run.timedOut);
        EXPECT_EQ(Traces(folder), all) << folder;
    }
}

// wininet.dll, which the uninstall loads for its reports, and regsvr32.exe,
// which both jobs start. (version.dll is planted on its own below: Wine's own
// user32.dll imports it, so under Wine any program with a window loads a
// version.dll of its folder before its first instruction; Windows' user32.dll
// does not import it.)
TEST_F(Planting, NothingPlantedIsLoadedOrStartedFromInstallToTheNextStart) {
    Plant({"wininet.dll", "regsvr32.exe"});
    // The uninstall's reports load wininet.dll: an event address to fetch
    // (nothing listens there, so the request fails at once) and a site for
    // the cookies' expiry.
    const std::string eventKey = std::string(kBaseKey) + "\\LogEvents\\Uninstall";

    const RunResult install =
        RunProgram(Quote(package_ + "uninstall.exe") + " -install", PressInTurn({}), 60000, working_);
    ASSERT_TRUE(install.started && !install.timedOut);
    ASSERT_TRUE(install.dialogs.empty()) << install.dialogs.front().ToString();
    // The modules were registered by the system's regsvr32.exe (the fake
    // registers nothing): the FileList module, waited for, and the bundle's
    // standard registration, started without waiting.
    const std::string registered = "Software\\KestrovaFixture\\Registered";
    EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, registered, "SampleHelper.dll"));
    EXPECT_TRUE(WaitUntil("BundleHelper.dll registered", [&] { return GetRegValue(HKEY_CURRENT_USER, registered, "BundleHelper.dll").has_value(); }));
    EXPECT_TRUE(FileExists(kInstallFolder + "uninstall.exe"));

    SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
    SetRegString(HKEY_CURRENT_USER, eventKey, "Url", "http://127.0.0.1:9/uninstalled");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "HomeUrl", "http://www.example.test/");
    const auto command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
    ASSERT_TRUE(command);
    // The way through the temporary folder, where DLLs are planted too: the
    // system refuses to delete the folder's toolbar.ini at boot, so RunOnce
    // starts a copy of the program there with -df.
    const FaultRun refused = RunRefusingForGood(*command, [](const Dialog& dialog) {
        if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, kPassword);
        PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : IDYES);
    }, SystemChangingFunctions(), {"MoveFileExW", kInstallFolder + "toolbar.ini"}, 60000, working_);
    const RunResult& uninstall = refused.run;
    ASSERT_TRUE(uninstall.started && !uninstall.timedOut);
    ASSERT_EQ(uninstall.dialogs.size(), 2u);
    ASSERT_TRUE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, registered, "SampleHelper.dll"));
    EXPECT_TRUE(WaitUntil("BundleHelper.dll unregistered", [&] { return !GetRegValue(HKEY_CURRENT_USER, registered, "BundleHelper.dll"); }));

    // The next start: the copy in the temporary folder deletes the install folder.
    const RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000, working_);
    ASSERT_TRUE(boot.started && !boot.timedOut);
    EXPECT_FALSE(FolderExists(kInstallFolder));
    // The copy ran from there: it has handed itself, under another name, to the start after.
    EXPECT_FALSE(FileExists(temp_ + "uninstall.exe"));

    for (const std::string& folder : {package_, working_, temp_}) EXPECT_EQ(Traces(folder), std::vector<std::string>{}) << folder;
}

// A main module that imports winmm.dll, a system DLL that is not a known DLL:
// the setup program loads it with its own folder and the system folder
// searched, never the package folder (the program's own) or the working
// folder, at the install and at the uninstall from the list. The module
// registers and unregisters with the system's winmm.dll.
TEST_F(Planting, AModulesSystemDllIsNeverTakenFromThePackageOrTheWorkingFolder) {
    for (const std::string& folder : {package_, working_})
        CopyFileOrFail(PlantedFolder() + "winmm.dll", folder + "winmm.dll");
    CopyFileOrFail(FixtureFolder() + "winmm\\SampleBar.dll", package_ + "SampleBar.dll");

    const RunResult install =
        RunProgram(Quote(package_ + "uninstall.exe") + " -install", PressInTurn({}), 60000, working_);
    ASSERT_TRUE(install.started && !install.timedOut);
    EXPECT_TRUE(install.dialogs.empty()) << install.dialogs.front().ToString();
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey + "\\InprocServer32"));
    EXPECT_EQ(Traces(package_), std::vector<std::string>{});

    SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
    const auto command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
    ASSERT_TRUE(command);
    const RunResult uninstall = RunProgram(*command, [](const Dialog& dialog) {
        if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, kPassword);
        PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : IDYES);
    }, 60000, working_);
    ASSERT_TRUE(uninstall.started && !uninstall.timedOut);
    EXPECT_EQ(uninstall.dialogs.size(), 2u);
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
    for (const std::string& folder : {package_, working_}) EXPECT_EQ(Traces(folder), std::vector<std::string>{}) << folder;
}

// The setup program reads versions through the system folder's version.dll
// (the scanner module's, at the install), whatever lies beside it or in its
// working folder; in a process that loads no version.dll otherwise.
TEST_F(Planting, VersionsAreReadThroughTheSystemsVersionDll) {
    Plant({"version.dll"});
    const std::string scanner = ScannerBuilt("2.0.0.9");
    for (const std::string& folder : {package_, temp_}) {
        CopyFileOrFail(UnixToWindowsPath(VERSION_READER), folder + "version_reader.exe");
        const RunResult run =
            RunProgram(Quote(folder + "version_reader.exe") + " " + Quote(scanner) + " 2.0.0.9", nullptr, 30000, working_);
        ASSERT_TRUE(run.started && !run.timedOut);
        EXPECT_EQ(run.exitCode, 0u) << "the version was not read";
        DeleteFileA((folder + "version_reader.exe").c_str());
    }
    for (const std::string& folder : {package_, working_, temp_}) EXPECT_EQ(Traces(folder), std::vector<std::string>{}) << folder;
}

// A toolbar module that needs a DLL beside it registers in a process whose DLL
// search is restricted as the setup program restricts its own.
TEST(ToolbarModules, AModuleThatNeedsADllBesideItRegisters) {
    const std::string folder = FreshFolder("module-with-its-dll");
    for (const char* file : {"NeedsNeighbour.dll", "neighbour.dll"})
        CopyFileOrFail(FixtureFolder() + "neighbour\\" + file, folder + file);
    RestrictDllSearch();
    // Loaded as a plain DLL, the module finds no neighbour: its folder is not searched.
    HMODULE plain = LoadLibraryW(Wide(folder + "NeedsNeighbour.dll").c_str());
    EXPECT_EQ(plain, nullptr);
    if (plain) FreeLibrary(plain);
    EXPECT_TRUE(RegisterModule(folder + "NeedsNeighbour.dll"));
    EXPECT_TRUE(UnregisterModuleIfPresent(folder + "NeedsNeighbour.dll").outcome);
    RemoveTree(folder);
}

}  // namespace
