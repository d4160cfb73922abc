// uninstall.exe -install with the sample toolbar package, under Wine with the
// real registry and regsvr32.exe: what a normal end leaves, every failure
// message and what is left when the install ends there, the two questions, the
// switches, the numbered main module names, bundle commands and the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "class_id.h"
#include "harness.h"
#include "install_helpers.h"
#include "win32/handles.h"

using namespace harness;

namespace {

const std::string kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const std::string kRunOnce = kCurrentVersion + "\\RunOnce";
const std::string kUninstallKeys = kCurrentVersion + "\\Uninstall\\";
const std::string kScannerFolder = CommonFilesFolder() + "scanner\\";
const std::string kMarkers = "Software\\KestrovaFixture\\Registered";
const std::string kPage = "http://www.example.test/installed.html";

std::string ClassKey(const std::string& moduleKey) {
    return "CLSID\\" + FormatClassId(DeriveClassIdBytes(moduleKey));
}
std::string InstallFolderOf(const std::string& moduleKey) { return ProgramFilesFolder() + moduleKey + "\\"; }

std::vector<std::string> Sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}


// toolbar.ini of a staged package: the sample package's, with its own module key.
struct Ini {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    Entries main;
    Entries fileList;
    Entries fixture;  // how the main module's entry points end (see fixtures/src/main_module.cpp)

    static void Set(Entries& entries, const std::string& key, const std::string& value) {
        for (auto& entry : entries)
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        entries.emplace_back(key, value);
    }
    Ini& Main(const std::string& key, const std::string& value) { return Set(main, key, value), *this; }
    Ini& Fixture(const std::string& key, const std::string& value) { return Set(fixture, key, value), *this; }
    Ini& Erase(const std::string& key) {
        main.erase(std::remove_if(main.begin(), main.end(), [&](const auto& entry) { return entry.first == key; }),
                   main.end());
        return *this;
    }

    std::string Text() const {
        std::string text;
        const std::pair<const char*, const Entries*> sections[] = {
            {"Main", &main}, {"FileList", &fileList}, {"Fixture", &fixture}};
        for (const auto& [name, entries] : sections) {
            if (entries->empty()) continue;
            text += std::string("[") + name + "]\r\n";
            for (const auto& [key, value] : *entries) text += key + "=" + value + "\r\n";
        }
        return text;
    }
};

Ini SampleIni(const std::string& moduleKey) {
    Ini ini;
    ini.main = {{"ModuleKey", moduleKey},   {"BarName", "Sample Bar"},        {"InstallPrompt", ""},
                {"DllVer", "3"},            {"AlreadyPrompt", ""},            {"DllName", "SampleBar.dll"},
                {"MenuName", "Sample Menu"}, {"ConfigCode", "7"},             {"AddOpt", "safe-search"},
                {"InstalledPage", kPage}};
    ini.fileList = {{"logo.ico", ""},
                    {"tivra.dll", ""},
                    {"SampleHelper.dll", "register"},
                    {"bundle.cfg", ""},
                    {"BundleHelper.dll", ""}};
    return ini;
}

// A REG_SZ value written with its terminating zero counted.
std::optional<std::string> StoredString(HKEY root, const std::string& key, const std::string& name) {
    auto value = GetRegValue(root, key, name);
    if (!value) return std::nullopt;
    if (value->type != REG_SZ || value->data.empty() || value->data.back() != '\0')
        return "<not a REG_SZ with its zero: type " + std::to_string(value->type) + ">";
    return value->data.substr(0, value->data.size() - 1);
}

// Opens a file so that it cannot be written or replaced while the handle lives.
UniqueFileHandle HoldAgainstWriting(const std::string& path) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file) << "cannot hold " << path;
    return file;
}

// What an install left behind, as far as the tests look.
struct Footprint {
    std::vector<std::string> files;  // below the install folder
    bool bundleStarted = false;      // BundleHelper.dll registered from the install folder's Cache
    bool helperRegistered = false;   // the FileList module marked "register"
    std::string mainRegistered;      // path the main module registered itself from
    std::optional<std::string> insVer;
    std::optional<std::string> className;
    std::optional<std::string> configCode;
    bool uninstallEntry = false;
    bool scannerInstalled = false;   // marker tivra\<module key>
    bool pageOpened = false;

    // Every field counts: a field added later is compared without a word here.
    bool operator==(const Footprint& other) const = default;
};

void PrintTo(const Footprint& f, std::ostream* out) {
    *out << "{files:";
    for (const auto& file : f.files) *out << " " << file;
    *out << "; bundle " << f.bundleStarted << ", helper " << f.helperRegistered << ", main '" << f.mainRegistered
         << "', InsVer " << f.insVer.value_or("-") << ", class name " << f.className.value_or("-")
         << ", ConfigCode " << f.configCode.value_or("-") << ", uninstall entry " << f.uninstallEntry
         << ", scanner " << f.scannerInstalled << ", page " << f.pageOpened << "}";
}

class InstallTest : public ::testing::Test {
protected:
    // Starts a test group on its own module key, from a clean state.
    void Begin(const std::string& moduleKey) {
        key_ = moduleKey;
        Restart();
    }

    // A clean state, and the default browser command pointed at a fresh recorder.
    void Restart() {
        CleanUp();
        browser_ = StageRecorder(key_ + "-browser");
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "",
                     Quote(browser_ + "recorder.exe") + " -nohome");
    }

    void TearDown() override {
        if (!key_.empty()) CleanUp();
    }

    // Removes everything an install with this key can leave, once the
    // programs it started without waiting have ended.
    void CleanUp() {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveTree(InstallFolderOf(key_));
        for (const char* suffix : {"", "-browser", "-shell", "-blocked", "-above.txt"})
            RemoveTree("C:\\tests\\" + key_ + suffix);
        DeleteRegTree(HKEY_CURRENT_USER, "Software\\" + key_);
        DeleteRegTree(HKEY_LOCAL_MACHINE, "Software\\" + key_);
        DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKeys + key_);
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnce, key_);
        ForgetPendingFileOperationsIn(InstallFolderOf(key_));
        ForgetPendingFileOperationsIn(kScannerFolder);
        DeleteRegTree(HKEY_CLASSES_ROOT, ClassKey(key_));
        DeleteRegTree(HKEY_CLASSES_ROOT, "tivra\\" + key_);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "tivra");  // only when no other key is left in it
        DeleteRegTree(HKEY_CLASSES_ROOT, sample_package::kScannerClassKey);
        RemoveTree(kScannerFolder);
        DeleteRegTree(HKEY_CURRENT_USER, "Software\\KestrovaFixture");
    }

    std::string Stage(const Ini& ini) { return StagePackage(key_, ini.Text()); }

    RunResult Install(const std::string& folder, const std::string& switches = "", std::vector<int> presses = {}) {
        const std::string command = Quote(folder + "uninstall.exe") + " -install" + switches;
        RunResult run = RunProgram(command, PressInTurn(std::move(presses)), 60000);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        // Bundle commands and the browser run on their own: let them finish.
        EXPECT_TRUE(OwnedProgramsEnded());
        return run;
    }

    std::optional<std::string> Marker(const std::string& moduleFile) const {
        return GetRegString(HKEY_CURRENT_USER, kMarkers, moduleFile);
    }

    Footprint Left() const {
        Footprint f;
        const std::string folder = InstallFolderOf(key_);
        f.files = ListTree(folder);
        f.bundleStarted = Marker("BundleHelper.dll") == folder + "Cache\\BundleHelper.dll";
        f.helperRegistered = Marker("SampleHelper.dll") == folder + "Cache\\SampleHelper.dll";
        f.mainRegistered = GetRegString(HKEY_CLASSES_ROOT, ClassKey(key_) + "\\InprocServer32", "").value_or("");
        f.insVer = StoredString(HKEY_CURRENT_USER, "Software\\" + key_, "InsVer");
        f.className = StoredString(HKEY_CLASSES_ROOT, ClassKey(key_), "");
        f.configCode = StoredString(HKEY_CURRENT_USER, "Software\\" + key_, "ConfigCode");
        f.uninstallEntry = RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKeys + key_);
        f.scannerInstalled = RegKeyExists(HKEY_CLASSES_ROOT, "tivra\\" + key_);
        for (const std::string& line : RecordedLines(browser_)) f.pageOpened |= ArgumentsOf(line) == kPage;
        return f;
    }

    // The footprint of a normal end with the sample package.
    Footprint Complete() const {
        Footprint f;
        f.files = sample_package::kInstalledFiles;
        f.bundleStarted = f.helperRegistered = f.uninstallEntry = f.scannerInstalled = f.pageOpened = true;
        f.mainRegistered = InstallFolderOf(key_) + "SampleBar.dll";
        f.insVer = "3";
        f.className = "Sample Menu";
        f.configCode = "7";
        return f;
    }

    std::string key_;
    std::string browser_;

private:
    SavedRegistryValue browserCommand_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
};

Dialog Warning(const std::string& text) { return Box("Setup", text, Icon::Warning, {IDOK}); }
Dialog Question(const std::string& text) { return Box("Setup", text, Icon::Question, {IDYES, IDNO}); }

// ---- a normal end ------------------------------------------------------------

TEST_F(InstallTest, CleanInstallPutsEverythingInPlace) {
    Begin("KInstClean");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    // An earlier uninstall's deletion that is still pending is cancelled.
    SetRegString(HKEY_LOCAL_MACHINE, kRunOnce, key_, "\"C:\\temp\\uninstall.exe\" -df \"" + folder + "\"");

    RunResult run = Install(package);
    EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
    EXPECT_EQ(Left(), Complete());

    // Files: the copies are the package's own.
    for (const char* file : {"SampleBar.dll", "gzip.exe", "uninstall.exe", "Cache\\logo.ico", "Cache\\tivra.dll"}) {
        const std::string source = std::string(file).rfind("Cache\\", 0) == 0 ? std::string(file).substr(6) : file;
        EXPECT_EQ(ReadFileBytes(folder + file), ReadFileBytes(package + source)) << file;
    }
    // DllName is written into both toolbar.ini files.
    for (const std::string& ini : {package + "toolbar.ini", folder + "toolbar.ini"}) {
        char name[256] = {};
        GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, ini.c_str());
        EXPECT_STREQ(name, "SampleBar.dll") << ini;
    }
    // Registry: per-user values, class name, uninstall entry, nothing under HKLM's base key.
    const std::string base = "Software\\" + key_;
    EXPECT_EQ(StoredString(HKEY_CURRENT_USER, base, "AddOpt"), "safe-search");
    EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, kUninstallKeys + key_, "DisplayName"), "Sample Bar");
    EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, kUninstallKeys + key_, "UninstallString"),
              "\"" + InstallFolderOf("KInstClean") + "uninstall.exe\" -uninstall -prompt");
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnce, key_).has_value());
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, base));
    // Modules: the FileList and bundle modules from the install folder, the
    // scanner from Common Files with this key's marker.
    EXPECT_EQ(Marker("SampleHelper.dll"), folder + "Cache\\SampleHelper.dll");
    EXPECT_EQ(Marker("BundleHelper.dll"), folder + "Cache\\BundleHelper.dll");
    EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, std::string(sample_package::kScannerClassKey) + "\\InprocServer32", ""),
              kScannerFolder + "tivra.dll");
    EXPECT_EQ(StoredString(HKEY_CLASSES_ROOT, "tivra\\" + key_, ""), kScannerFolder + "tivra.dll");
    EXPECT_EQ(ReadFileBytes(kScannerFolder + "tivra.dll"), ReadFileBytes(package + "tivra.dll"));
    // The page went to the browser program alone: -nohome is not passed on.
    const auto lines = RecordedLines(browser_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ArgumentsOf(lines[0]), kPage);
}

TEST_F(InstallTest, ReinstallKeepsTheUsersFirstSettings) {
    Begin("KInstSettings");
    const std::string base = "Software\\" + key_;
    const std::string package = Stage(SampleIni(key_));
    // ConfigCode present, of whatever type: neither it nor AddOpt is touched.
    for (DWORD type : {REG_SZ, REG_DWORD}) {
        DeleteRegTree(HKEY_CURRENT_USER, base);
        if (type == REG_SZ)
            SetRegString(HKEY_CURRENT_USER, base, "ConfigCode", "users-code");
        else
            SetRegDword(HKEY_CURRENT_USER, base, "ConfigCode", 42);
        SetRegString(HKEY_CURRENT_USER, base, "AddOpt", "users-options");
        const auto before = GetRegValue(HKEY_CURRENT_USER, base, "ConfigCode");
        RunResult run = Install(package);
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_EQ(GetRegValue(HKEY_CURRENT_USER, base, "ConfigCode")->data, before->data) << type;
        EXPECT_EQ(GetRegValue(HKEY_CURRENT_USER, base, "ConfigCode")->type, type);
        EXPECT_EQ(StoredString(HKEY_CURRENT_USER, base, "AddOpt"), "users-options") << type;
        EXPECT_EQ(StoredString(HKEY_CURRENT_USER, base, "InsVer"), "3") << type;
    }
    // Without ConfigCode in toolbar.ini the first code is "0", and AddOpt is empty when absent.
    DeleteRegTree(HKEY_CURRENT_USER, base);
    StagePackage(key_, SampleIni(key_).Erase("ConfigCode").Erase("AddOpt").Text());
    Install(package);
    EXPECT_EQ(StoredString(HKEY_CURRENT_USER, base, "ConfigCode"), "0");
    EXPECT_EQ(StoredString(HKEY_CURRENT_USER, base, "AddOpt"), "");
}

// ---- the failure table -------------------------------------------------------

TEST_F(InstallTest, WithoutModuleKeyOrBarNameNothingStarts) {
    Begin("KInstNoEnv");
    const Dialog cannotStart = Box("Setup", "Cannot start installation process!", Icon::None, {IDOK});
    for (const std::string& ini : {SampleIni(key_).Erase("ModuleKey").Text(), SampleIni(key_).Erase("BarName").Text(),
                                   std::string("[Other]\r\nModuleKey=KInstNoEnv\r\n"), std::string()}) {
        const std::string package = StagePackage(key_, ini);
        if (ini.empty()) DeleteFileA((package + "toolbar.ini").c_str());
        RunResult run = Install(package);
        EXPECT_EQ(run.dialogs, std::vector<Dialog>{cannotStart}) << ini;
        EXPECT_EQ(Left(), Footprint{}) << ini;
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMarkers)) << ini;  // not even the bundle list ran
    }
}

TEST_F(InstallTest, AnInstallFolderThatCannotBeMadeEndsTheInstall) {
    Begin("KInstNoFolder");
    const std::string package = Stage(SampleIni(key_));
    // Program Files points below a file, so no folder can be made there.
    const std::string blocker = FreshFolder(key_ + "-blocked") + "file.txt";
    WriteFileBytes(blocker, "in the way");
    SavedRegistryValue programFiles(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", blocker);

    RunResult run = Install(package);
    EXPECT_EQ(run.dialogs,
              std::vector<Dialog>{Warning("Can not create the folder " + blocker + "\\" + key_ + "\\")});
    EXPECT_EQ(Left(), Footprint{});
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMarkers));
}

TEST_F(InstallTest, AFileListFileThatCannotBeCopiedEndsTheInstall) {
    Begin("KInstNoFile");
    const std::string cache = InstallFolderOf(key_) + "Cache\\";
    const std::string above = "C:\\tests\\" + key_ + "-above.txt";  // beside the package folder
    const struct {
        std::string name;
        std::string message;  // "": the package cannot be read, and nothing is done
    } cases[] = {
        // A missing file has no short form: the source in the message is empty.
        {"absent.dll", "Cannot copy  to " + cache + "absent.dll"},
        // Names that lead out of the package and out of Cache are no plain names.
        {"..\\" + key_ + "-above.txt", ""},
        {above, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        WriteFileBytes(above, "beside the package");
        Ini ini = SampleIni(key_);
        // The failing name stands after two files that are copied and before the rest.
        ini.fileList = {{"logo.ico", ""}, {"SampleHelper.dll", "register"}, {c.name, ""}, {"tivra.dll", ""}};
        const std::string package = Stage(ini);

        RunResult run = Install(package);
        if (c.message.empty()) {
            EXPECT_EQ(run.dialogs, std::vector<Dialog>{Box("Setup", "Cannot start installation process!", Icon::None,
                                                           {IDOK})});
            EXPECT_EQ(Left(), Footprint{});
            EXPECT_EQ(ReadFileBytes(above), "beside the package");
            continue;
        }
        EXPECT_EQ(run.dialogs, std::vector<Dialog>{Warning(c.message)});
        // What registered before the end stays removable: the program, its
        // toolbar.ini and the entry came first. The bundle, whose commands
        // follow the copies, started nothing.
        Footprint expected;
        expected.files =
            Sorted({"Cache\\", "Cache\\logo.ico", "Cache\\SampleHelper.dll", "toolbar.ini", "uninstall.exe"});
        expected.helperRegistered = expected.uninstallEntry = true;
        EXPECT_EQ(Left(), expected);
        EXPECT_EQ(ReadFileBytes(above), "beside the package");
    }
}

TEST_F(InstallTest, ToolbarIniAndProgramThatCannotBeCopiedAreReportedAndTheInstallGoesOn) {
    Begin("KInstHeld");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    // Copies in the install folder that are open elsewhere cannot be replaced.
    CopyFileOrFail(package + "toolbar.ini", folder + "toolbar.ini");
    CopyFileOrFail(package + "uninstall.exe", folder + "uninstall.exe");
    {
        UniqueFileHandle ini = HoldAgainstWriting(folder + "toolbar.ini");
        UniqueFileHandle program = HoldAgainstWriting(folder + "uninstall.exe");
        RunResult run = Install(package);
        EXPECT_EQ(run.dialogs,
                  (std::vector<Dialog>{Warning("Cannot copy toolbar.ini"), Warning("Cannot copy uninstall.exe")}));
    }
    EXPECT_EQ(Left(), Complete());
}

// Without the program in the install folder nothing could remove what the
// install would register: it ends after the warning, with nothing registered.
TEST_F(InstallTest, AProgramThatCannotBeCopiedIntoAFreshFolderEndsTheInstallBeforeAnyRegistration) {
    Begin("KInstNoProgram");
    const std::string package = Stage(SampleIni(key_));
    MakeFolders(InstallFolderOf(key_) + "uninstall.exe");  // a folder in the way of the copy
    RunResult run = Install(package);
    EXPECT_EQ(run.dialogs, std::vector<Dialog>{Warning("Cannot copy uninstall.exe")});
    Footprint expected;
    expected.files = Sorted({"toolbar.ini", "uninstall.exe\\"});
    EXPECT_EQ(Left(), expected);
}

TEST_F(InstallTest, AMainModuleThatCannotBeCopiedUnderAnyNameIsReportedTwice) {
    Begin("KInstNoMain");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    // Folders in the way of the module's own name and all nine numbered names.
    std::vector<std::string> inTheWay = {"SampleBar.dll\\"};
    for (int k = 1; k <= 9; ++k) inTheWay.push_back("SampleBar" + std::to_string(k) + ".dll\\");
    for (const std::string& name : inTheWay) MakeFolders(folder + name);

    RunResult run = Install(package);
    EXPECT_EQ(run.dialogs,
              (std::vector<Dialog>{Warning("Cannot copy SampleBar9.dll"), Warning("Cannot register SampleBar9.dll")}));
    Footprint expected = Complete();
    expected.files = sample_package::kInstalledFiles;
    expected.files.erase(std::find(expected.files.begin(), expected.files.end(), "SampleBar.dll"));
    expected.files.insert(expected.files.end(), inTheWay.begin(), inTheWay.end());
    expected.files = Sorted(expected.files);
    expected.mainRegistered = "";
    expected.insVer.reset();
    EXPECT_EQ(Left(), expected);
    // No name was written, so DllName stays as it was.
    char name[256] = {};
    GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, (package + "toolbar.ini").c_str());
    EXPECT_STREQ(name, "SampleBar.dll");
}

TEST_F(InstallTest, AMainModuleThatDoesNotRegisterIsReportedAndLeavesInsVerUnwritten) {
    Begin("KInstNoRegister");
    // E_FAIL, S_FALSE, a crash and an unhandled exception inside DllRegisterServer.
    for (const char* behaviour : {"fail", "sfalse", "crash", "raise"}) {
        Restart();
        const std::string package = Stage(SampleIni(key_).Fixture("Register", behaviour));

        RunResult run = Install(package);
        EXPECT_EQ(run.dialogs, std::vector<Dialog>{Warning("Cannot register SampleBar.dll")}) << behaviour;
        Footprint expected = Complete();
        expected.insVer.reset();
        // S_FALSE comes from a module that did its work, yet counts as a failure.
        if (std::string(behaviour) != "sfalse") expected.mainRegistered = "";
        EXPECT_EQ(Left(), expected) << behaviour;
    }
}

// ---- registry writes that fail --------------------------------------------------

// The one message that tells what an install could not finish, and what to do.
Dialog Unfinished(std::vector<std::string> items, const std::string& whatToDo = "Run the setup again to finish the install.") {
    std::string text = "Setup could not finish these steps:";
    for (const std::string& item : items) text += "\r\n- " + item;
    return Warning(text + "\r\n" + whatToDo);
}

TEST_F(InstallTest, AFailedWriteIsToldOnlyWhenItLeavesTheToolbarNotWorkingOrNotRemovable) {
    Begin("KInstRefused");
    const std::string base = "Software\\" + key_;
    const std::string pending = "\"C:\\temp\\uninstall.exe\" -df \"" + InstallFolderOf(key_) + "\"";
    // Before anything is registered: the folder, with what removes the toolbar.
    const auto notRegistered = [](Footprint& f) {
        f = Footprint();
        f.files = {"toolbar.ini", "uninstall.exe"};
    };
    // Each case makes one key refuse writes (Wine honours a key's security
    // descriptor), optionally leaves an earlier uninstall's deletion pending
    // (the -df job's RunOnce entry, or the system's own deletion at boot of a
    // file in the install folder), and says what the install tells and leaves.
    // What the toolbar works without is logged, not told: a rerun would meet the same.
    enum Pending { kNothing, kDeferredDeleteJob, kAtBoot };
    const std::string pendingAtBoot = InstallFolderOf(key_) + "toolbar.ini";
    const struct {
        const char* what;
        HKEY root;
        std::string refusing;
        std::string switches;
        Pending deletionPending;
        std::vector<Dialog> told;
        std::function<void(Footprint&)> left;
    } cases[] = {
        {"user's base key (InsVer, ConfigCode, AddOpt)", HKEY_CURRENT_USER, base, "", kNothing, {},
         [](Footprint& f) { f.insVer.reset(), f.configCode.reset(); }},
        {"toolbar class key (its name)", HKEY_CLASSES_ROOT, ClassKey(key_), " -noregister", kNothing, {},
         [](Footprint& f) { f.insVer.reset(), f.className.reset(), f.mainRegistered = ""; }},
        {"RunOnce with nothing pending", HKEY_LOCAL_MACHINE, kRunOnce, "", kNothing, {}, [](Footprint&) {}},
        {"the system's pending operations, none of them ours", HKEY_LOCAL_MACHINE, kSessionManagerKey, "", kNothing, {},
         [](Footprint&) {}},
        // A scanner registered without its marker would never be unregistered:
        // the registration is undone.
        {"scanner marker", HKEY_CLASSES_ROOT, "tivra\\" + key_, "", kNothing, {},
         [](Footprint& f) { f.scannerInstalled = false; }},
        // A pending deletion that stays would remove this install at the next
        // start: nothing is registered, and after that start a rerun succeeds.
        {"RunOnce with a deletion pending", HKEY_LOCAL_MACHINE, kRunOnce, "", kDeferredDeleteJob,
         {Unfinished({"the cancelling of the deletion of " + InstallFolderOf(key_) + " at the next start"},
                     "Run the setup again after the next start of Windows.")},
         [](Footprint& f) { f = Footprint(); }},
        {"the system's pending operations, with a deletion of ours", HKEY_LOCAL_MACHINE, kSessionManagerKey, "",
         kAtBoot,
         {Unfinished({"the cancelling of the deletion of " + InstallFolderOf(key_) + " at the next start"},
                     "Run the setup again after the next start of Windows.")},
         [](Footprint& f) {
             f = Footprint();
             f.files = {"toolbar.ini"};  // the earlier install's, whose deletion is pending
         }},
        // Without its entry the toolbar could not be removed: nothing is registered.
        {"uninstall entry", HKEY_LOCAL_MACHINE, kUninstallKeys + key_, "", kNothing,
         {Unfinished({"the toolbar's entry in the list of installed programs"},
                     "The toolbar is not installed: without that entry it could not be removed.")},
         notRegistered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        const std::string package = Stage(SampleIni(key_));
        if (c.deletionPending == kDeferredDeleteJob) SetRegString(HKEY_LOCAL_MACHINE, kRunOnce, key_, pending);
        if (c.deletionPending == kAtBoot) {
            WriteFileBytes(pendingAtBoot, "an earlier install's");
            ASSERT_TRUE(MoveFileExA(pendingAtBoot.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        }
        RunResult run;
        {
            WriteRefusingKey refusing(c.root, c.refusing);
            run = Install(package, c.switches);
        }
        EXPECT_EQ(run.dialogs, c.told);
        Footprint expected = Complete();
        c.left(expected);
        Footprint left = Left();
        // A refusing key made for the case exists, empty; what counts is what was written into it.
        left.uninstallEntry = GetRegValue(HKEY_LOCAL_MACHINE, kUninstallKeys + key_, "DisplayName").has_value();
        left.scannerInstalled = GetRegValue(HKEY_CLASSES_ROOT, "tivra\\" + key_, "").has_value();
        EXPECT_EQ(left, expected);
        EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRunOnce, key_),
                  c.deletionPending == kDeferredDeleteJob ? std::optional<std::string>(pending) : std::nullopt);
        EXPECT_EQ(PendingFileOperationsIn(InstallFolderOf(key_)).size(), c.deletionPending == kAtBoot ? 1u : 0u);
        // Once nothing is in the way, running the setup again finishes the install.
        if (c.told.empty()) continue;
        run = Install(package, c.switches);
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        expected = Complete();
        if (!c.switches.empty()) expected.insVer.reset(), expected.mainRegistered = "";
        EXPECT_EQ(Left(), expected);
        EXPECT_FALSE(GetRegString(HKEY_LOCAL_MACHINE, kRunOnce, key_));
        EXPECT_EQ(PendingFileOperationsIn(InstallFolderOf(key_)).size(), 0u);
    }
}

TEST_F(InstallTest, AnInstalledToolbarIniThatCannotNameTheNumberedModuleIsToldAtTheEnd) {
    Begin("KInstNoName");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    // An earlier install's files: its toolbar.ini held open so that it cannot be
    // written, its main module in use so that the new one becomes SampleBar1.dll.
    CopyFileOrFail(package + "toolbar.ini", folder + "toolbar.ini");
    CopyFileOrFail(package + "SampleBar.dll", folder + "SampleBar.dll");
    UniqueModule inUse(LoadLibraryA((folder + "SampleBar.dll").c_str()));
    ASSERT_TRUE(inUse);
    RunResult run;
    {
        UniqueFileHandle ini = HoldAgainstWriting(folder + "toolbar.ini");
        run = Install(package);
    }
    inUse.reset();
    // The copy of toolbar.ini fails and the install goes on, as ever; that it
    // cannot name the new module is told at the end, after every other step:
    // until it does, the uninstall would unregister SampleBar.dll.
    EXPECT_EQ(run.dialogs, (std::vector<Dialog>{Warning("Cannot copy toolbar.ini"),
                                                Unfinished({"the name SampleBar1.dll in " + folder + "toolbar.ini"})}));
    Footprint expected = Complete();
    expected.files.push_back("SampleBar1.dll");
    expected.files = Sorted(expected.files);
    expected.mainRegistered = folder + "SampleBar1.dll";
    EXPECT_EQ(Left(), expected);
    char name[256] = {};
    GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, (folder + "toolbar.ini").c_str());
    EXPECT_STREQ(name, "SampleBar.dll");
}

// ---- the entry in the list of installed programs ------------------------------

// Every value of a key, as "name type data" with strings as text and DWORDs as numbers.
std::vector<std::string> EntryAsShown(const std::string& key) {
    std::vector<std::string> shown;
    for (const std::string& name : RegValueNames(HKEY_LOCAL_MACHINE, key)) {
        const auto value = GetRegValue(HKEY_LOCAL_MACHINE, key, name);
        if (value->type == REG_DWORD && value->data.size() == 4) {
            DWORD number = 0;
            memcpy(&number, value->data.data(), 4);
            shown.push_back(name + " REG_DWORD " + std::to_string(number));
        } else {
            shown.push_back(name + " " + (value->type == REG_SZ ? "REG_SZ " : "type " + std::to_string(value->type) + " ") +
                            *StoredString(HKEY_LOCAL_MACHINE, key, name));
        }
    }
    return Sorted(shown);
}

// What the files of a folder hold, in KB rounded up, counted apart from the
// program; folder links (listed with "@") are not entered.
DWORD KilobytesBelow(const std::string& folder) {
    unsigned long long bytes = 0;
    for (const std::string& entry : ListTree(folder))
        if (entry.back() != '\\' && entry.back() != '@') bytes += ReadFileBytes(folder + entry).value_or("").size();
    return static_cast<DWORD>((bytes + 1023) / 1024);
}

TEST_F(InstallTest, TheUninstallEntryShowsWhatThePackageSaysAndNothingElse) {
    Begin("KInstEntry");
    const std::string folder = InstallFolderOf(key_);
    const std::string program = folder + "uninstall.exe";
    const std::string entry = kUninstallKeys + key_;
    const auto common = [&](DWORD kilobytes) {
        return std::vector<std::string>{
            "DisplayIcon REG_SZ " + program + ",0",
            "DisplayName REG_SZ Sample Bar",
            "EstimatedSize REG_DWORD " + std::to_string(kilobytes),
            "InstallLocation REG_SZ " + folder,
            "NoModify REG_DWORD 1",
            "NoRepair REG_DWORD 1",
            "UninstallString REG_SZ \"" + program + "\" -uninstall -prompt",
        };
    };
    // A link in the install folder's Cache to 8 MB elsewhere is not the toolbar's.
    const std::string elsewhere = FreshFolder(key_ + "-shell");
    WriteFileBytes(elsewhere + "big.bin", std::string(8 << 20, 'x'));
    MakeFolders(folder + "Cache");
    MakeFolderLink(folder + "Cache\\elsewhere", elsewhere);
    // A package that names its version and publisher, then a reinstall of one
    // that names neither: the earlier values go, nothing stands in for them.
    const struct {
        const char* what;
        Ini ini;
        std::vector<std::string> named;
    } cases[] = {
        {"both named", SampleIni(key_).Main("DllVer", "31").Main("Publisher", "Example Toolbar Works"),
         {"DisplayVersion REG_SZ 31", "Publisher REG_SZ Example Toolbar Works"}},
        {"neither named", SampleIni(key_).Erase("DllVer"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult run = Install(Stage(c.ini));
        EXPECT_TRUE(run.dialogs.empty());
        const DWORD kilobytes = KilobytesBelow(folder);
        EXPECT_GT(kilobytes, ReadFileBytes(program).value_or("").size() / 1024);  // the program and more
        EXPECT_LT(kilobytes, 8192u);  // not the 8 MB behind the link
        std::vector<std::string> expected = common(kilobytes);
        expected.insert(expected.end(), c.named.begin(), c.named.end());
        EXPECT_EQ(EntryAsShown(entry), Sorted(expected));
    }
}

// ---- the two questions -------------------------------------------------------

TEST_F(InstallTest, QuestionsAreAskedOnlyWhenTheDefinitionSays) {
    Begin("KInstAsk");
    const std::string installPrompt = "Install the Sample Bar?";
    const std::string alreadyPrompt = "Sample Bar is installed already. Install again?";
    const struct {
        const char* what;
        std::string installPrompt;
        std::string alreadyPrompt;
        bool classKey;                     // an earlier install's class registration
        std::optional<std::string> insVer;  // installed version
        std::optional<std::string> dllVer;  // new version in toolbar.ini
        std::vector<int> answers;
        std::vector<Dialog> asked;
        bool installs;
    } cases[] = {
        {"empty prompts ask nothing", "", "", true, "9", "3", {}, {}, true},
        {"first question, No", installPrompt, "", false, {}, "3", {IDNO}, {Question(installPrompt)}, false},
        {"first question, Yes", installPrompt, "", false, {}, "3", {IDYES}, {Question(installPrompt)}, true},
        {"same version asks", "", alreadyPrompt, true, "3", "3", {IDNO}, {Question(alreadyPrompt)}, false},
        {"same version, Yes", "", alreadyPrompt, true, "3", "3", {IDYES}, {Question(alreadyPrompt)}, true},
        {"older installed does not ask", "", alreadyPrompt, true, "2", "3", {}, {}, true},
        {"missing InsVer (0) vs empty DllVer (1)", "", alreadyPrompt, true, {}, "", {}, {}, true},
        {"missing InsVer vs missing DllVer", "", alreadyPrompt, true, {}, {}, {}, {}, true},
        {"5 vs abc (1) asks", "", alreadyPrompt, true, "5", "abc", {IDNO}, {Question(alreadyPrompt)}, false},
        {"$10 vs 16 asks", "", alreadyPrompt, true, "$10", "16", {IDNO}, {Question(alreadyPrompt)}, false},
        {"no class key, no question", "", alreadyPrompt, false, "5", "3", {}, {}, true},
        {"both, in order", installPrompt, alreadyPrompt, true, "3", "3", {IDYES, IDNO},
         {Question(installPrompt), Question(alreadyPrompt)}, false},
        {"Yes to both", installPrompt, alreadyPrompt, true, "3", "3", {IDYES, IDYES},
         {Question(installPrompt), Question(alreadyPrompt)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Ini ini = SampleIni(key_).Main("InstallPrompt", c.installPrompt).Main("AlreadyPrompt", c.alreadyPrompt);
        if (c.dllVer)
            ini.Main("DllVer", *c.dllVer);
        else
            ini.Erase("DllVer");
        const std::string package = Stage(ini);
        if (c.classKey) SetRegString(HKEY_CLASSES_ROOT, ClassKey(key_), "", "earlier install");
        if (c.insVer) SetRegString(HKEY_CURRENT_USER, "Software\\" + key_, "InsVer", *c.insVer);

        RunResult run = Install(package, "", c.answers);
        EXPECT_EQ(run.dialogs, c.asked);
        if (c.installs) {
            Footprint expected = Complete();
            expected.insVer = c.dllVer.value_or("");
            EXPECT_EQ(Left(), expected);
        } else {
            // Ended before anything was done: the earlier install's values are untouched.
            Footprint expected;
            expected.insVer = c.insVer;
            if (c.classKey) expected.className = "earlier install";
            EXPECT_EQ(Left(), expected);
            EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMarkers));
        }
    }
}

// ---- switches and FileList values --------------------------------------------

TEST_F(InstallTest, NoCopyRegistersWhatIsAlreadyInTheInstallFolder) {
    Begin("KInstNoCopy");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    // What an earlier install left: toolbar.ini, the main module, the scanner
    // and the bundle's module in Cache, which the bundle's command names.
    CopyFileOrFail(package + "toolbar.ini", folder + "toolbar.ini");
    CopyFileOrFail(package + "SampleBar.dll", folder + "SampleBar.dll");
    CopyFileOrFail(package + "tivra.dll", folder + "Cache\\tivra.dll");
    CopyFileOrFail(package + "Cache\\BundleHelper.dll", folder + "Cache\\BundleHelper.dll");
    const auto before = ListTree(folder);

    RunResult run = Install(package, " -nocopy");
    EXPECT_TRUE(run.dialogs.empty());
    Footprint expected = Complete();
    expected.files = before;            // nothing copied
    expected.helperRegistered = false;  // FileList modules are not registered either
    EXPECT_EQ(Left(), expected);
    EXPECT_EQ(Marker("tivra.dll"), kScannerFolder + "tivra.dll");
}

TEST_F(InstallTest, NoRegisterLeavesInsVerUnwrittenSoALaterInstallDoesNotAsk) {
    Begin("KInstNoRegSw");
    const std::string alreadyPrompt = "Install again?";
    const std::string package = Stage(SampleIni(key_).Main("AlreadyPrompt", alreadyPrompt));

    RunResult run = Install(package, " -noregister");
    EXPECT_TRUE(run.dialogs.empty());
    Footprint expected = Complete();
    expected.mainRegistered = "";
    expected.insVer.reset();
    EXPECT_EQ(Left(), expected);

    // The class key exists now, but without InsVer the second install asks nothing.
    run = Install(package);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(Left(), Complete());
    // With InsVer written, a third one asks.
    run = Install(package, "", {IDNO});
    EXPECT_EQ(run.dialogs, std::vector<Dialog>{Question(alreadyPrompt)});
}

TEST_F(InstallTest, OnlyTheExactValueRegisterRegistersAFileListModule) {
    Begin("KInstCase");
    Ini ini = SampleIni(key_);
    ini.fileList = {{"logo.ico", "register "}, {"SampleHelper.dll", "Register"}, {"tivra.dll", ""}};
    const std::string package = Stage(ini);

    RunResult run = Install(package);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(FileExists(InstallFolderOf(key_) + "Cache\\SampleHelper.dll"));
    EXPECT_FALSE(Marker("SampleHelper.dll").has_value());
    EXPECT_TRUE(Marker("tivra.dll").has_value());  // the scanner, through its own step
}

// The install reads the whole FileList section once and asks the system for a
// name's value only where a line of it holds "register": whatever the lines
// look like, a module is registered exactly when the system reads its value as
// "register", on a first install (Cache made afresh) and over an earlier one.
TEST_F(InstallTest, AFileListModuleIsRegisteredExactlyWhenTheSystemReadsItsValueAsRegister) {
    Begin("KInstMarks");
    Ini ini = SampleIni(key_);
    ini.fileList = {{"plain.dll", "register"},      {"quoted.dll", "\"register\""}, {"single.dll", "'register'"},
                    {"spaced.dll", "  register  "}, {"capital.dll", "Register"},   {"longer.dll", "register=1"},
                    {"inner.dll", "x register"},    {"Twice.dll", ""},             {"twice.dll", "register"},
                    {"MiXed.dll", "register"},      {"tivra.dll", ""}};
    const std::string package = Stage(ini);
    for (const auto& [name, value] : ini.fileList)
        if (name != "tivra.dll") CopyFileOrFail(SamplePackageFolder() + "SampleHelper.dll", package + name);
    const auto readBySystem = [&](const std::string& name) {
        char value[64] = {};
        GetPrivateProfileStringA("FileList", name.c_str(), "", value, sizeof value, (package + "toolbar.ini").c_str());
        return std::string(value);
    };
    for (const char* round : {"first install", "over an earlier one"}) {
        SCOPED_TRACE(round);
        DeleteRegTree(HKEY_CURRENT_USER, kMarkers);
        RunResult run = Install(package);
        EXPECT_TRUE(run.dialogs.empty());
        for (const auto& [name, value] : ini.fileList) {
            if (name == "tivra.dll") continue;
            EXPECT_EQ(Marker(name).has_value(), readBySystem(name) == "register") << name << " = " << value;
        }
        EXPECT_TRUE(Marker("plain.dll").has_value());  // the table holds both outcomes
        EXPECT_FALSE(Marker("capital.dll").has_value());
    }
}

// ---- numbered names of the main module -----------------------------------------

TEST_F(InstallTest, AMainModuleInUseIsInstalledUnderTheNextNumberedName) {
    Begin("KInstInUse");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    const struct {
        std::vector<std::string> held;
        std::string installedAs;
    } cases[] = {
        {{"SampleBar.dll"}, "SampleBar1.dll"},
        {{"SampleBar.dll", "SampleBar1.dll", "SampleBar2.dll"}, "SampleBar3.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installedAs);
        std::vector<UniqueModule> loaded;
        for (const std::string& name : c.held) {
            CopyFileOrFail(package + "SampleBar.dll", folder + name);
            loaded.emplace_back(LoadLibraryA((folder + name).c_str()));
            ASSERT_TRUE(loaded.back()) << name;
        }
        RunResult run = Install(package);
        EXPECT_TRUE(run.dialogs.empty()) << (run.dialogs.empty() ? "" : run.dialogs.front().ToString());
        EXPECT_EQ(ReadFileBytes(folder + c.installedAs), ReadFileBytes(package + "SampleBar.dll"));
        // The installed toolbar.ini names it, so that the uninstall unregisters
        // the right file; the package's names the file the package holds, so
        // that the next install from it finds that file.
        for (const auto& [ini, names] : {std::pair{folder + "toolbar.ini", c.installedAs},
                                         std::pair{package + "toolbar.ini", std::string("SampleBar.dll")}}) {
            char name[256] = {};
            GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, ini.c_str());
            EXPECT_EQ(name, names) << ini;
        }
        EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, ClassKey(key_) + "\\InprocServer32", ""), folder + c.installedAs);
        EXPECT_EQ(StoredString(HKEY_CURRENT_USER, "Software\\" + key_, "InsVer"), "3");
        loaded.clear();
        RemoveTree(folder);
    }
}

TEST_F(InstallTest, APackageThatCannotBeWrittenInstallsTheNumberedModuleSilently) {
    Begin("KInstReadOnly");
    const std::string package = Stage(SampleIni(key_));
    const std::string folder = InstallFolderOf(key_);
    CopyFileOrFail(package + "SampleBar.dll", folder + "SampleBar.dll");
    UniqueModule inUse(LoadLibraryA((folder + "SampleBar.dll").c_str()));
    ASSERT_TRUE(inUse);
    {
        // The package's toolbar.ini can be read but not written (a read-only
        // medium): the install never writes it.
        UniqueFileHandle packageIni = HoldAgainstWriting(package + "toolbar.ini");
        RunResult run = Install(package);
        EXPECT_TRUE(run.dialogs.empty());
    }
    inUse.reset();
    char name[256] = {};
    GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, (folder + "toolbar.ini").c_str());
    EXPECT_STREQ(name, "SampleBar1.dll");  // the installed copy, which the uninstall reads, names it
    GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, (package + "toolbar.ini").c_str());
    EXPECT_STREQ(name, "SampleBar.dll");
    EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, ClassKey(key_) + "\\InprocServer32", ""), folder + "SampleBar1.dll");
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKeys + key_));
}

// ---- bundle commands ------------------------------------------------------------

TEST_F(InstallTest, BundleLinesStartTheirCommandsAndHostileTemplatesStartNothing) {
    Begin("KInstBundle");
    const std::string package = Stage(SampleIni(key_));
    const std::string recorderFolder = StageRecorder(key_ + "-shell");
    const std::string recorder = recorderFolder + "recorder.exe";
    CopyFileOrFail(package + "BundleHelper.dll", package + "Cache\\sample.dll");
    CopyFileOrFail(package + "BundleHelper.dll", package + "Cache\\capital.dll");
    WriteFileBytes(package + "Cache\\bundle.cfg",
                   "sample.dll=regsvr32.exe /s \"%s\"\r\n"
                   "capital.dll=regsvr32.exe /S \"%s\"\r\n"
                   "skipped.dll=-\r\n"
                   "sub\\dir\\named.dll=" + recorder + " named %s\r\n"
                   "other.dll=" + recorder + " \"%s\" 100%% %s%s%s%s\r\n"
                   "bad-d.dll=" + recorder + " %d\r\n"
                   "bad-n.dll=" + recorder + " %n\r\n"
                   "bad-x.dll=" + recorder + " %x\r\n"
                   "bad-six.dll=" + recorder + " %s %s %s %s %s %s\r\n"
                   "empty.dll=\r\n"
                   "last.dll=" + recorder + " last\r\n");

    RunResult run = Install(package);
    EXPECT_TRUE(run.dialogs.empty());
    // Each command names the installed Cache, where the install copied the
    // package's Cache files of the lines with a command.
    const std::string cache = InstallFolderOf(key_) + "Cache\\";
    EXPECT_EQ(Marker("sample.dll"), cache + "sample.dll");
    EXPECT_EQ(Marker("capital.dll"), cache + "capital.dll");
    // Only the well-formed commands ran, each once; "-" and the empty template started nothing.
    const std::string other = cache + "other.dll";
    EXPECT_EQ(Sorted(RecordedLines(recorderFolder)),
              Sorted({recorder + " named " + cache + "named.dll",
                      recorder + " \"" + other + "\" 100% " + other + other + other + other,
                      recorder + " last"}));
    Footprint expected = Complete();  // the install itself went on as usual
    expected.bundleStarted = false;   // this list has no line for BundleHelper.dll
    expected.files.push_back("Cache\\capital.dll");
    expected.files.push_back("Cache\\sample.dll");
    expected.files = Sorted(expected.files);
    EXPECT_EQ(Left(), expected);
}

// ---- the default browser --------------------------------------------------------

TEST_F(InstallTest, ThePageGoesToTheDefaultBrowserOrElseToTheShell) {
    Begin("KInstPage");
    // Pages that are files of an extension of our own, so that the shell's
    // default action ends in a recorder too.
    const std::string shell = StageRecorder(key_ + "-shell");
    struct RemoveFileType {
        ~RemoveFileType() { DeleteRegTree(HKEY_CLASSES_ROOT, "KestrovaPageFile"); }
    } removeFileType;
    SavedRegistryValue extension(HKEY_CLASSES_ROOT, ".kestrovapage", "");
    SetRegString(HKEY_CLASSES_ROOT, ".kestrovapage", "", "KestrovaPageFile");
    SetRegString(HKEY_CLASSES_ROOT, "KestrovaPageFile\\shell\\open\\command", "",
                 Quote(shell + "recorder.exe") + " shell \"%1\"");
    const std::string filePage = shell + "installed.kestrovapage";
    WriteFileBytes(filePage, "<html></html>");
    const std::string browserProgram = Quote(browser_ + "recorder.exe");
    // As long as a toolbar.ini value can be: 2047 characters.
    const std::string longPage = kPage + "?" + std::string(2047 - kPage.size() - 1, 'q');

    const struct {
        const char* what;
        std::optional<std::string> command;
        DWORD type;
        std::string page;
        bool byBrowser;  // else by the shell's default action
    } cases[] = {
        {"quoted program and -nohome", browserProgram + " -nohome", REG_SZ, filePage, true},
        {"REG_EXPAND_SZ is taken as well", browserProgram + " -nohome %1", REG_EXPAND_SZ, filePage, true},
        {"the longest page", browserProgram + " -nohome", REG_SZ, longPage, true},
        {"no command", std::nullopt, REG_SZ, filePage, false},
        {"empty command", "", REG_SZ, filePage, false},
        {"not a string", "\x01\x02", REG_BINARY, filePage, false},
        {"no quoted program", browser_ + "recorder.exe -nohome", REG_SZ, filePage, false},
        {"a program longer than a path", "\"C:\\" + std::string(4000, 'p') + ".exe\" -nohome", REG_SZ, filePage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& page = c.page;
        const std::string package = Stage(SampleIni(key_).Main("InstalledPage", page));
        DeleteFileA((browser_ + "recorder.log").c_str());
        DeleteFileA((shell + "recorder.log").c_str());
        DeleteRegTree(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command");
        if (c.command) {
            if (c.type == REG_BINARY)
                SetRegValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", REG_BINARY, *c.command);
            else
                SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", *c.command, c.type);
        }
        RunResult run = Install(package);
        EXPECT_TRUE(run.dialogs.empty());
        const auto byBrowser = RecordedLines(browser_);
        const auto byShell = RecordedLines(shell);
        if (c.byBrowser) {
            EXPECT_EQ(byBrowser, std::vector<std::string>{browserProgram + " " + page});
            EXPECT_TRUE(byShell.empty());
        } else {
            EXPECT_TRUE(byBrowser.empty());
            ASSERT_EQ(byShell.size(), 1u);
            EXPECT_EQ(ArgumentsOf(byShell[0]), "shell \"" + page + "\"");
        }
    }
}

}  // namespace
