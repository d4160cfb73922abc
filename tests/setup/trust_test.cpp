// What the setup program trusts, tried with the real uninstall.exe under Wine:
// packages whose names lead onto other programs' folders, copies of the
// program beside a toolbar.ini of their own, -df paths that resolve elsewhere
// than they read, and a Program Files folder that the -df job would refuse.
// In every row no file of another program goes, nothing installed is
// unregistered, no password is sent, and a listed toolbar stays removable.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bad_input_helpers.h"
#include "harness.h"
#include "http_recorder.h"
#include "install_helpers.h"
#include "password/dialog_ids.h"
#include "path_text.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const std::string kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const std::string kUninstallKeys = kCurrentVersion + "\\Uninstall\\";
const std::string kProgramFiles = ProgramFilesFolder();
const char kMarkers[] = "Software\\KestrovaFixture\\Registered";
const char kPasswordCaption[] = "Password Required";
const char kCopyPassword[] = "copy's own";

const Dialog kCannotStartUninstall = Box("Setup", "Cannot start uninstallation process!", Icon::Warning, {IDOK});
const Dialog kNotTheInstalledCopy =
    Box("Setup",
        "This copy of the setup program removes nothing. Remove the toolbar from the list of installed "
        "programs.",
        Icon::Warning, {IDOK});

// The sample package's toolbar.ini with [Main] `key` set to `value` (added when absent).
std::string SampleIniWith(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = ReadFileBytes(SamplePackageFolder() + "toolbar.ini").value_or("");
    for (const auto& [key, value] : values) {
        const size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) {
            const size_t main = text.find("[Main]");
            text.insert(main + 6, "\r\n" + key + "=" + value);
        } else {
            const size_t end = text.find_first_of("\r\n", at + 1);
            text.replace(at + 1, end - at - 1, key + "=" + value);
        }
    }
    return text;
}

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// A REG_MULTI_SZ value's strings (as the ANSI functions read them), each followed by "|".
std::string MultiStrings(const std::optional<RegValue>& value) {
    std::string text = value ? value->data : std::string();
    std::replace(text.begin(), text.end(), '\0', '|');
    return text;
}

class Trust : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveSamplePackageInstall();
        browser_ = StageRecorder("trust-browser");
        for (const char* key : {"htmlfile\\shell\\open\\command", "http\\shell\\open\\command"})
            SetRegString(HKEY_CLASSES_ROOT, key, "", Quote(browser_ + "recorder.exe") + " \"%1\"");
    }
    void TearDown() override {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
        UniqueRegKey entries;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kCurrentVersion + "\\Uninstall").c_str(), 0, KEY_ALL_ACCESS, entries.put());
        for (const std::string& key : keys_) {
            // Through the list's own key: a long key's full path is more than the ANSI functions take.
            if (entries) RegDeleteTreeA(entries.get(), key.c_str()), RegDeleteKeyA(entries.get(), key.c_str());
            DeleteRegTree(HKEY_CURRENT_USER, "Software\\" + key);
            DeleteRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion + "\\RunOnce", key);
            // The scanner's marker of each key: a marker left would keep HKCR tivra for the next test program.
            DeleteRegTree(HKEY_CLASSES_ROOT, "tivra\\" + key);
        }
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "tivra");  // only when no other toolbar's marker is in it
        for (const std::string& folder : folders_) RemoveTree(folder);
        RemoveTree(browser_);
    }
    // A folder of the test, removed after it.
    std::string Own(const std::string& folder) {
        folders_.push_back(folder);
        return folder;
    }
    // A folder of the test that is not there yet.
    std::string Fresh(const std::string& folder) {
        RemoveTree(folder);
        return Own(folder);
    }
    // Records of a module key the test's installs may write, removed after it.
    void Key(const std::string& key) { keys_.push_back(key); }

    // The sample toolbar installed by the real program (unattended).
    void InstallSample() {
        const std::string package = Own(StagePackage("trust-sample"));
        const RunResult run =
            RunProgram(Quote(package + "uninstall.exe") + " -install -silent", PressInTurn({}), 60000);
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(OwnedProgramsEnded());
        ASSERT_EQ(ListTree(kInstallFolder), kInstalledFiles);
    }
    // The installed sample toolbar as it was: its files, its main module's
    // registration, its entry in the list, no pending deletion.
    void ExpectSampleIntact() {
        EXPECT_EQ(ListTree(kInstallFolder), kInstalledFiles);
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kMarkers, "SampleBar.dll"), kInstallFolder + "SampleBar.dll");
        EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"),
                  Quote(kInstallFolder + "uninstall.exe") + " -uninstall -prompt");
        EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    }

private:
    std::string browser_;
    std::vector<std::string> folders_;
    std::vector<std::string> keys_;
};

// ---- the install folder is the toolbar's own ----------------------------------

TEST_F(Trust, TheInstallWritesOnlyIntoAFolderThatIsTheToolbarsOwn) {
    // The longest key whose install folder keeps the sample package's longest
    // path there (its longest FileList name in Cache) within MAX_PATH, and one more.
    const size_t longest = 260 - 1 - kProgramFiles.size() - std::string("\\Cache\\SampleHelper.dll").size();
    const std::string longKey = Repeat('k', longest + 1);
    const std::string fitting = Repeat('k', longest);
    const struct {
        const char* what;
        std::string key;
        std::function<void(const std::string& folder)> arrange;  // the install folder of `key`
        DWORD exitCode;
    } rows[] = {
        {"another program's folder", "TrustVictim",
         [](const std::string& folder) { WriteFileBytes(folder + "other.exe", "another program"); }, 15},
        {"the maker's other product in a subfolder", "TrustMaker",
         [](const std::string& folder) { WriteFileBytes(folder + "Product\\product.dll", "another product"); }, 15},
        {"a toolbar.ini of another key", "TrustOtherIni",
         [](const std::string& folder) { WriteFileBytes(folder + "toolbar.ini", "[Main]\r\nModuleKey=Another\r\n"); },
         15},
        {"Common Files", "Common Files", [](const std::string&) {}, 15},
        {"a trailing dot beside a folder without it", "TrustDot.",
         [](const std::string& folder) {
             WriteFileBytes(folder.substr(0, folder.size() - 2) + "\\other.txt", "another program");
         },
         10},
        {"a key leaving a path beyond MAX_PATH", longKey, [](const std::string&) {}, 10},
        // The toolbar's own: the install goes over them.
        {"a key just within MAX_PATH", fitting, [](const std::string&) {}, 0},
        {"an empty folder", "SampleBar", [](const std::string& folder) { MakeFolders(folder); }, 0},
        {"an earlier install partly deleted at a start (files in use stayed)", "SampleBar",
         [](const std::string& folder) {
             WriteFileBytes(folder + "SampleBar.dll", "in use");
             WriteFileBytes(folder + "SampleBar2.dll", "in use");
             WriteFileBytes(folder + "Cache\\tivra.dll", "in use");
         },
         0},
        {"an earlier install stopped halfway, with a file of its own", "SampleBar",
         [](const std::string& folder) {
             WriteFileBytes(folder + "toolbar.ini", "[Main]\r\nModuleKey=samplebar\r\n");
             WriteFileBytes(folder + "settings.dat", "the toolbar's");
         },
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RemoveSamplePackageInstall();
        Key(row.key);
        const std::string folder = kProgramFiles + row.key + "\\";
        const bool ours = row.exitCode == 0;
        const bool commonFiles = row.key == "Common Files";
        if (!commonFiles) Fresh(row.key.back() == '.' ? folder.substr(0, folder.size() - 2) + "\\" : folder);
        row.arrange(folder);
        const std::string watched = row.key.back() == '.' ? folder.substr(0, folder.size() - 2) + "\\" : folder;
        const std::vector<std::string> before = ListTree(watched);
        const std::string log = Fresh("C:\\tests\\trust-install-log\\") + "install.log";
        MakeFolders(FolderPart(log));
        const std::string package = Own(StagePackage("trust-install", SampleIniWith({{"ModuleKey", row.key}})));

        const RunResult run = RunProgram(Quote(package + "uninstall.exe") + " -install -silent -log " + Quote(log),
                                         PressInTurn({}), 60000);
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_EQ(run.exitCode, row.exitCode);
        // Listed by name: the system's ANSI functions open no key path beyond MAX_PATH.
        const std::vector<std::string> listed = RegSubkeyNames(HKEY_LOCAL_MACHINE, kCurrentVersion + "\\Uninstall");
        EXPECT_EQ(std::count(listed.begin(), listed.end(), row.key), ours ? 1 : 0);
        if (!ours) {
            EXPECT_EQ(ListTree(watched), before);
            if (row.exitCode == 15) {
                const std::string text = ReadFileBytes(log).value_or("");
                EXPECT_NE(text.find("The folder " + folder + " holds another program's files."), std::string::npos)
                    << text;
            }
        } else {
            // Removable from the list: the program the entry names is there, within MAX_PATH.
            const std::string program = folder + "uninstall.exe";
            EXPECT_TRUE(FileExists(program));
            EXPECT_LT(program.size(), 260u);
        }
        EXPECT_TRUE(OwnedProgramsEnded());
    }
}

// ---- the uninstall runs only as the installed copy ------------------------------

TEST_F(Trust, ACopyOutsideTheInstallFolderUnregistersDeletesAndSendsNothing) {
    InstallSample();
    SetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\Options", "SuperMail",
                 StoredValue("parent@mail.example.test"));
    HttpRecorder server;
    server.SetReply({ReplyKind::Answer, 200, "sent"});
    ProxyThrough proxy(server.Port());
    std::string alias = kModuleKey;
    {
        char shortPath[MAX_PATH] = {};
        const std::string folder = kInstallFolder.substr(0, kInstallFolder.size() - 1);
        if (GetShortPathNameA(folder.c_str(), shortPath, MAX_PATH)) alias = FileNamePart(shortPath);
        if (alias == kModuleKey) alias = "SAMPLE~1";
    }
    SCOPED_TRACE("the install folder's short name: " + alias);
    // A toolbar.ini of the copy's own: its own fallback password and password server.
    const auto ini = [](const std::string& key, const std::string& dllName) {
        return "[Main]\r\nModuleKey=" + key + "\r\nBarName=Copy\r\nDllName=" + dllName +
               "\r\n[FileList]\r\nSampleHelper.dll=register\r\n[Settings]\r\nFallbackPass=" +
               StoredValue(kCopyPassword, key) + "\r\nPasswordServer=http://passwords.example.test/deliver\r\n";
    };
    const struct {
        const char* what;
        std::string folder;
        std::string ini;
        Dialog told;
    } rows[] = {
        {"a package folder under Program Files", kProgramFiles + "TrustPackage\\", ini(kModuleKey, "SampleBar.dll"),
         kNotTheInstalledCopy},
        {"a package folder elsewhere", "C:\\tests\\trust-package\\", ini(kModuleKey, "SampleBar.dll"),
         kNotTheInstalledCopy},
        {"the installed key with a trailing dot", "C:\\tests\\trust-dot\\",
         ini(std::string(kModuleKey) + ".", "SampleBar.dll"), kCannotStartUninstall},
        {"the install folder's short name as the key", "C:\\tests\\trust-alias\\", ini(alias, "SampleBar.dll"),
         kCannotStartUninstall},
        {"a main module in the installed folder", "C:\\tests\\trust-other\\",
         ini("TrustOther", "..\\" + std::string(kModuleKey) + "\\SampleBar.dll"), kCannotStartUninstall},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Key("TrustOther");
        Fresh(row.folder);
        CopyFileOrFail(SetupProgramBuilt(), row.folder + "uninstall.exe");
        WriteFileBytes(row.folder + "toolbar.ini", row.ini);
        WriteFileBytes(row.folder + "maker.txt", "the maker's");
        server.ClearRequests();
        const std::vector<std::string> before = ListTree(row.folder);

        // The password dialog, were it shown: "Forgot Password?" first, then the copy's fallback password.
        bool forgotPressed = false;
        HWND passwordDialog = nullptr;
        const RunResult run = RunProgram(Quote(row.folder + "uninstall.exe") + " -uninstall -prompt",
                                         [&](const Dialog& dialog) {
                                             if (dialog.caption == kPasswordCaption) {
                                                 passwordDialog = dialog.window;
                                                 forgotPressed = true;
                                                 return PressButton(dialog.window, kLblForgotId);
                                             }
                                             PressButton(dialog.window, IDOK);
                                             if (forgotPressed && dialog.caption != "Forgotten Password Delivery") {
                                                 Sleep(300);
                                                 SetFirstEditText(passwordDialog, kCopyPassword);
                                                 PressButton(passwordDialog, IDOK);
                                             }
                                         },
                                         90000);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.dialogs, std::vector<Dialog>{row.told});
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_TRUE(OwnedProgramsEnded());
        ExpectSampleIntact();
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kMarkers, "SampleHelper.dll"),
                  kInstallFolder + "Cache\\SampleHelper.dll");
        EXPECT_EQ(ListTree(row.folder), before);
        RemoveTree(row.folder);
    }
}

// ---- the next start deletes only what the uninstall meant -----------------------

// -df texts that read as a program folder and resolve to a folder outside
// every one: the guards read the folder the deletion would work on.
TEST_F(Trust, TheDeferredDeletionGuardsTheFolderAsTheSystemResolvesIt) {
    const std::string victim = Fresh("C:\\TrustVictim\\");
    const std::string climb = "x\\..\\..\\TrustVictim\\";
    const std::string inProgramFiles = kProgramFiles + climb;  // "C:\Program Files...\x\..\..\TrustVictim\"
    const struct {
        std::string folder;
        bool deleted;
    } rows[] = {
        {"C:\\users\\progra\\..\\..\\TrustVictim\\", false},
        {inProgramFiles, false},
        // Taken as written by the system: no folder of that name.
        {"\\\\?\\" + inProgramFiles, false},
        {"\\\\.\\" + inProgramFiles, false},
        {"C:\\progra.\\x\\..\\..\\TrustVictim\\", false},
        {"C:\\progra \\x\\..\\..\\TrustVictim\\", false},
        // A folder under Program Files named with ".." parts is deleted as resolved.
        {kProgramFiles + "TrustDf\\sub\\..\\", true},
    };
    Fresh(kProgramFiles + "TrustDf\\");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        WriteFileBytes(victim + "precious.txt", "another program's");
        WriteFileBytes(kProgramFiles + "TrustDf\\sub\\x.txt", "the toolbar's");
        const RunResult run =
            RunProgram(Quote(SetupProgramBuilt()) + " -df " + Quote(row.folder), PressInTurn({}), 60000);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(ReadFileBytes(victim + "precious.txt"), "another program's");
        EXPECT_EQ(FolderExists(kProgramFiles + "TrustDf"), !row.deleted);
    }
}

// A Program Files folder without "progra" in its path: the -df job would
// refuse the install folder, so the uninstall has the system delete it at
// the next start itself and writes no RunOnce entry that would stay for good.
TEST_F(Trust, AnInstallFolderTheDeferredDeletionWouldRefuseGoesWithTheSystemsOwnDeletion) {
    const std::string apps = Fresh("C:\\TrustApps\\");
    const std::string installed = apps + kModuleKey + "\\";
    const std::string sessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    SavedRegistryValue programFiles(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    SavedRegistryValue pending(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\TrustApps");
    DeleteRegValue(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations");
    const std::string package = Own(StagePackage("trust-apps"));
    const RunResult install =
        RunProgram(Quote(package + "uninstall.exe") + " -install -silent", PressInTurn({}), 60000);
    ASSERT_EQ(install.exitCode, 0u);
    ASSERT_TRUE(FileExists(installed + "uninstall.exe"));
    const char password[] = "Tr0ub4dor &3";
    SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(password));
    EXPECT_TRUE(OwnedProgramsEnded());

    const RunResult run = RunProgram(Quote(installed + "uninstall.exe") + " -uninstall -prompt",
                                     [&](const Dialog& dialog) {
                                         if (dialog.caption == kPasswordCaption) {
                                             SetFirstEditText(dialog.window, password);
                                             return PressButton(dialog.window, IDOK);
                                         }
                                         PressButton(dialog.window, IDYES);
                                     },
                                     90000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    const std::string scheduled =
        MultiStrings(GetRegValue(HKEY_LOCAL_MACHINE, sessionManager, "PendingFileRenameOperations"));
    EXPECT_NE(scheduled.find(installed + "uninstall.exe"), std::string::npos) << scheduled;
}

}  // namespace
