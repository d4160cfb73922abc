// The toolbar's modules as Windows runs them, installed by the real
// uninstall.exe -install and removed by the uninstall from the list of
// installed programs: a main module whose entry points use COM (regsvr32
// initialises COM before it calls them, and so does the setup program), COM
// that cannot be initialised, and the bundle's modules, which are registered
// from the install folder so that the package folder may be deleted.
#include <gtest/gtest.h>

#include "call_faults.h"
#include "harness.h"
#include "install_helpers.h"
#include "log_reader.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kPassword[] = "modules";
const char kMarkers[] = "Software\\KestrovaFixture\\Registered";

std::string Upper(std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The sample package's toolbar.ini without its pages (no browser is started)
// and with the FileList lines `dropped` taken out.
std::string QuietIni(std::initializer_list<const char*> dropped = {}) {
    std::string ini = *ReadFileBytes(SamplePackageFolder() + "toolbar.ini");
    std::vector<std::string> keys = {"InstalledPage=", "UninstalledPage="};
    for (const char* line : dropped) keys.push_back(std::string("\n") + line);
    for (const std::string& key : keys) {
        size_t at = ini.find(key);
        if (at == std::string::npos) {
            ADD_FAILURE() << key;
            continue;
        }
        if (key[0] == '\n') ++at;
        ini.erase(at, ini.find('\n', at) + 1 - at);
    }
    return ini;
}

class InstalledModules : public ::testing::Test {
protected:
    void SetUp() override { RemoveSamplePackageInstall(); }
    void TearDown() override {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
        RemoveTree("C:\\tests\\installed-modules");
    }

    std::string Stage(const std::string& ini) { return StagePackage("installed-modules", ini); }

    RunResult Install(const std::string& package) {
        const RunResult run =
            RunProgram(Quote(package + "uninstall.exe") + " -install -log " + Quote(package + "setup.log"),
                       PressInTurn({IDOK, IDOK, IDOK}), 120000);
        EXPECT_TRUE(run.started && !run.timedOut);
        return run;
    }

    // The command of the uninstall entry, the password stored.
    std::string UninstallCommand() {
        SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
        const std::optional<std::string> command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
        EXPECT_TRUE(command);
        return command.value_or("none");
    }
    // The password given, the question answered Yes, a warning taken with OK.
    static void AnswerUninstall(const Dialog& dialog) {
        if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, kPassword);
        const bool question = dialog.buttons.size() == 2 && dialog.caption != "Password Required";
        PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : question ? IDYES : IDOK);
    }
    // The uninstall as the list of installed programs starts it.
    RunResult UninstallFromTheList() {
        const RunResult run = RunProgram(UninstallCommand(), AnswerUninstall, 120000);
        EXPECT_TRUE(run.started && !run.timedOut);
        return run;
    }

    bool ToolbarRegistered() const { return RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey + "\\InprocServer32"); }
};

// Its registration creates the component categories manager, which fails
// with CO_E_NOTINITIALIZED unless COM was initialised.
TEST_F(InstalledModules, AMainModuleWhoseEntryPointsUseComInstallsAndIsRemovedFromTheList) {
    const std::string package = Stage(QuietIni());
    CopyFileOrFail(FixtureFolder() + "com\\SampleBar.dll", package + "SampleBar.dll");
    const RunResult installed = Install(package);
    ASSERT_TRUE(installed.dialogs.empty()) << installed.dialogs.front().ToString();
    EXPECT_TRUE(ToolbarRegistered());

    const RunResult removed = UninstallFromTheList();
    ASSERT_EQ(removed.dialogs.size(), 2u) << removed.dialogs.back().ToString();  // the password and the question
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
}

// COM refused for the whole run: the warning and the log say that this was
// why the main module is not registered.
TEST_F(InstalledModules, ComThatCannotBeInitialisedIsToldAsTheCause) {
    const std::string package = Stage(QuietIni());
    const std::vector<WatchedFunction> watched = {{"ole32.dll", "OleInitialize", 1, FailureResult::Hresult, 0}};
    const FaultRun run = RunRefusingForGood(Quote(package + "uninstall.exe") + " -install -log " +
                                                Quote(package + "setup.log"),
                                            PressInTurn({IDOK, IDOK}), watched, {"OleInitialize", ""}, 120000);
    ASSERT_TRUE(run.run.started && !run.run.timedOut);
    EXPECT_TRUE(run.landed);
    ASSERT_EQ(run.run.dialogs.size(), 1u);
    EXPECT_EQ(run.run.dialogs[0].text, "Cannot register SampleBar.dll (COM could not be initialised for it)");
    EXPECT_FALSE(ToolbarRegistered());
    bool logged = false;
    for (const LogLine& line : ReadLog(package + "setup.log"))
        logged = logged || (line.step == "register main module" &&
                            line.detail.find("SampleBar.dll (COM could not be initialised for it)") != std::string::npos &&
                            line.outcome.rfind("failed: error 0x80070005", 0) == 0);
    EXPECT_TRUE(logged) << Printed(ReadLog(package + "setup.log"));

    // Installed, the uninstall from the list with COM refused keeps the
    // toolbar registered and removable, and says why; the next one finishes.
    ASSERT_TRUE(Install(package).dialogs.empty());
    const FaultRun refused = RunRefusingForGood(UninstallCommand(), AnswerUninstall, watched, {"OleInitialize", ""}, 120000);
    ASSERT_TRUE(refused.run.started && !refused.run.timedOut);
    EXPECT_TRUE(refused.landed);
    ASSERT_FALSE(refused.run.dialogs.empty());
    EXPECT_EQ(refused.run.dialogs.back().text, "Cannot unregister SampleBar.dll (COM could not be initialised for it)");
    EXPECT_TRUE(ToolbarRegistered());
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_EQ(UninstallFromTheList().dialogs.size(), 2u);
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
}

// Every registration of a bundle module names the install folder's Cache:
// the file FileList brings, or else the package's Cache\<name>, which the
// install copies there with the list; with -nocopy, the file already there.
// The package folder deleted, the uninstall from the list unregisters it.
TEST_F(InstalledModules, BundleModulesAreRegisteredFromTheInstallFolderWhateverBecomesOfThePackage) {
    const struct {
        const char* label;
        std::string ini;
        const char* bundleList;  // written to the package's Cache\bundle.cfg; nullptr: the sample's
    } cases[] = {
        {"FileList brings the list and the module", QuietIni(), nullptr},
        {"only the package's Cache has them", QuietIni({"bundle.cfg=", "BundleHelper.dll="}), nullptr},
        {"a folder in the line's name", QuietIni({"bundle.cfg=", "BundleHelper.dll="}),
         "sub\\BundleHelper.dll=regsvr32.exe /s \"%s\"\r\n"},
    };
    const std::string installed = kInstallFolder + "Cache\\BundleHelper.dll";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveSamplePackageInstall();
        const std::string package = Stage(c.ini);
        if (c.bundleList) WriteFileBytes(package + "Cache\\bundle.cfg", c.bundleList);
        const RunResult install = Install(package);
        ASSERT_TRUE(install.dialogs.empty()) << install.dialogs.front().ToString();
        EXPECT_TRUE(WaitUntil("BundleHelper.dll registered", [] {
            return GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").has_value();
        }));
        EXPECT_TRUE(OwnedProgramsEnded());
        EXPECT_EQ(Upper(GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").value_or("")), Upper(installed));
        EXPECT_EQ(ReadFileBytes(kInstallFolder + "Cache\\bundle.cfg"), ReadFileBytes(package + "Cache\\bundle.cfg"));
        // Again with -nocopy: the files already in the installed Cache are registered.
        DeleteRegValue(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll");
        const RunResult again = RunProgram(Quote(package + "uninstall.exe") + " -install -nocopy", PressInTurn({}), 120000);
        EXPECT_TRUE(again.started && !again.timedOut && again.dialogs.empty());
        EXPECT_TRUE(WaitUntil("BundleHelper.dll registered again", [] {
            return GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").has_value();
        }));
        EXPECT_TRUE(OwnedProgramsEnded());
        EXPECT_EQ(Upper(GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").value_or("")), Upper(installed));

        RemoveTree(package);
        const RunResult removed = UninstallFromTheList();
        EXPECT_EQ(removed.dialogs.size(), 2u);
        EXPECT_TRUE(WaitUntil("BundleHelper.dll unregistered", [] {
            return !GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").has_value();
        }));
        EXPECT_TRUE(OwnedProgramsEnded());
    }
}

// A bundle module that cannot be copied into the installed Cache ends the
// install as a FileList file does: the warning, nothing of the bundle started,
// the main module not registered, and the toolbar removable from the list.
// The next install, the file free again, finishes.
TEST_F(InstalledModules, ABundleModuleThatCannotBeCopiedEndsTheInstallAsAFileListFileDoes) {
    const std::string package = Stage(QuietIni({"bundle.cfg=", "BundleHelper.dll="}));
    const std::string target = kInstallFolder + "Cache\\BundleHelper.dll";
    MakeFolders(kInstallFolder + "Cache");
    CopyFileOrFail(package + "Cache\\BundleHelper.dll", target);
    {
        const UniqueFileHandle held(CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held) << "cannot hold " << target;
        const RunResult install = Install(package);
        ASSERT_EQ(install.dialogs.size(), 1u);
        EXPECT_EQ(install.dialogs[0].text, "Cannot copy " + package + "Cache\\BundleHelper.dll to " + target);
        EXPECT_TRUE(OwnedProgramsEnded());
        EXPECT_FALSE(GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").has_value());
        EXPECT_FALSE(ToolbarRegistered());
        EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    }
    EXPECT_TRUE(Install(package).dialogs.empty());
    EXPECT_TRUE(ToolbarRegistered());
    EXPECT_TRUE(WaitUntil("BundleHelper.dll registered", [] {
        return GetRegString(HKEY_CURRENT_USER, kMarkers, "BundleHelper.dll").has_value();
    }));
}

}  // namespace
