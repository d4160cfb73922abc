// The whole life of an install: install, uninstall with the password, then the
// next system start, when Windows runs the deferred deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "stored_form.h"
#include "harness.h"
#include "install_helpers.h"
#include "call_faults.h"
#include "class_id.h"
#include "path_text.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kPassword[] = "lifecycle";

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        // No browser to start: the sample package's pages go nowhere.
        savedBrowser_ = GetRegValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "");
        DeleteRegValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "");
        package_ = FreshFolder("lifecycle-package");
        for (const std::string& entry : ListTree(BuildFolder() + "fixtures\\package"))
            if (entry.back() != '\\') CopyFileOrFail(BuildFolder() + "fixtures\\package\\" + entry, package_ + entry);
        CopyFileOrFail(SetupProgramBuilt(), package_ + "uninstall.exe");
        // Keep the package's own pages from opening anything.
        WritePrivateProfileStringA("Main", "InstalledPage", nullptr, (package_ + "toolbar.ini").c_str());
        WritePrivateProfileStringA("Main", "UninstalledPage", nullptr, (package_ + "toolbar.ini").c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, (package_ + "toolbar.ini").c_str());
        // Bystanders that must survive everything.
        WriteFileBytes(ProgramFilesFolder() + "Bystander\\keep.txt", "keep");
        WriteFileBytes("C:\\users\\lifecycle-data\\keep.txt", "keep");
    }

    void TearDown() override {
        CleanUp();
        if (savedBrowser_)
            SetRegValue(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", savedBrowser_->type, savedBrowser_->data);
        RemoveTree(ProgramFilesFolder() + "Bystander");
        RemoveTree("C:\\users\\lifecycle-data");
    }

    static void CleanUp() {
        RemoveSamplePackageInstall();
        // An earlier uninstall's copy, of a test that started no next start.
        DeleteFileA((TempFolder() + "uninstall.exe").c_str());
    }

    // Installs the package; then, unless `parentSetsPassword` is false, the
    // toolbar stores the parent's password.
    void Install(bool parentSetsPassword = true) {
        RunResult run = RunProgram(Quote(package_ + "uninstall.exe") + " -install", PressInTurn({}), 60000);
        ASSERT_TRUE(run.started && !run.timedOut);
        ASSERT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        ASSERT_TRUE(FileExists(std::string(kInstallFolder) + "uninstall.exe"));
        if (!parentSetsPassword) return;
        SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
    }

    // How the uninstall hands the install folder to the next start: to the
    // system's own deletion at boot, or to the -df job that RunOnce starts
    // when the system refuses an entry of the folder (here its toolbar.ini,
    // refused by the test as its debugger; the others go at boot).
    enum class Handover { AtBoot, ToDeferredDeleteJob };

    void Uninstall(const std::string& password = kPassword, Handover handover = Handover::AtBoot) {
        // As the system's list of installed programs starts it: the uninstall string.
        auto command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
        ASSERT_TRUE(command);
        const DialogHandler answer = [password](const Dialog& dialog) {
            if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, password);
            PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : IDYES);
        };
        RunResult run;
        if (handover == Handover::AtBoot) {
            run = RunProgram(*command, answer, 60000);
        } else {
            FaultRun refused = RunRefusingForGood(*command, answer, SystemChangingFunctions(),
                                                  {"MoveFileExW", std::string(kInstallFolder) + "toolbar.ini"});
            EXPECT_TRUE(refused.landed);
            run = refused.run;
        }
        ASSERT_TRUE(run.started && !run.timedOut);
        ASSERT_EQ(run.dialogs.size(), 2u);  // the password, then the confirmation
        if (handover == Handover::AtBoot) {
            // Nothing for anyone's logon to run, and no copy of the program left to run it.
            EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
            EXPECT_FALSE(FileExists(TempFolder() + "uninstall.exe"));
            ASSERT_FALSE(PendingFileOperationsIn(kInstallFolder).empty());
        } else {
            ASSERT_TRUE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
        }
    }

    void UninstallWithTheBootDeletionRefused(const std::string& password = kPassword) {
        Uninstall(password, Handover::ToDeferredDeleteJob);
    }

    // The next system start: Wine's boot carries out the pending file
    // operations, then runs and removes the RunOnce entries, as if an
    // administrator logged on and agreed to every prompt.
    static void Restart() {
        RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000);
        ASSERT_TRUE(boot.started && !boot.timedOut);
    }
    // A start after which only a standard user logs on (a child's account on
    // a family computer): Windows runs no RunOnce entry of the machine's then.
    static void RestartWithAStandardUsersLogon() {
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey);
        Restart();
    }

    std::string package_;
    std::optional<RegValue> savedBrowser_;
};

TEST_F(Lifecycle, TheInstallFolderGoesAtTheNextStartWhoeverLogsOnAndNothingElse) {
    // A start first carries out what earlier programs in this prefix handed to
    // it, so that the temporary folder holds only what this test leaves there.
    Restart();
    const std::vector<std::string> tempBefore = ListTree(TempFolder());
    Install();
    Uninstall();
    EXPECT_TRUE(FolderExists(kInstallFolder));  // not yet: the program in it was running
    RestartWithAStandardUsersLogon();
    EXPECT_FALSE(FolderExists(kInstallFolder));
    EXPECT_EQ(PendingFileOperationsIn(kInstallFolder).size(), 0u);
    // One start, and no copy of the program was ever left in the temporary folder.
    EXPECT_EQ(ListTree(TempFolder()), tempBefore);
    EXPECT_TRUE(FileExists(ProgramFilesFolder() + "Bystander\\keep.txt"));
    EXPECT_TRUE(FileExists("C:\\users\\lifecycle-data\\keep.txt"));
    EXPECT_TRUE(FileExists(package_ + "uninstall.exe"));
    EXPECT_TRUE(FolderExists(CommonFilesFolder()));
}

// Where the system refuses its own deletion, the -df job that RunOnce starts
// takes the folder at the next start, and its copy goes at the start after.
TEST_F(Lifecycle, WhereTheBootRefusesTheFolderTheDeferredDeleteJobTakesIt) {
    Restart();
    const std::vector<std::string> tempBefore = ListTree(TempFolder());
    Install();
    UninstallWithTheBootDeletionRefused();
    EXPECT_TRUE(FileExists(TempFolder() + "uninstall.exe"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey),
              Quote(TempFolder() + "uninstall.exe") + " -df " + Quote(kInstallFolder));
    Restart();
    EXPECT_FALSE(FolderExists(kInstallFolder));
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    // The copy that ran waits under another name for the start after.
    EXPECT_FALSE(FileExists(TempFolder() + "uninstall.exe"));
    EXPECT_EQ(ListTree(TempFolder()).size(), tempBefore.size() + 1);
    Restart();
    EXPECT_EQ(ListTree(TempFolder()), tempBefore);
    EXPECT_TRUE(FileExists(ProgramFilesFolder() + "Bystander\\keep.txt"));
}

// The lines of `text`, without their ends ("\r\n" or "\n").
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// What the prefix holds: every key and value of HKLM and HKCU, as the system's
// reg.exe exports them ("HKEY_...\\key" and "HKEY_...\\key: value line"), and
// every path on drive C outside the Windows folder and `exceptFolder`.
std::set<std::string> PrefixContents(const std::string& exceptFolder) {
    std::set<std::string> contents;
    MakeFolders(exceptFolder);
    for (const char* root : {"HKLM", "HKCU"}) {
        const std::string file = exceptFolder + root + ".reg";
        const RunResult exported = RunProgram("C:\\windows\\system32\\reg.exe export " + std::string(root) + " " +
                                                  Quote(file) + " /y", nullptr, 120000);
        EXPECT_TRUE(exported.started && !exported.timedOut && exported.exitCode == 0) << root;
        const std::string bytes = ReadFileBytes(file).value_or("");
        // UTF-16 with its byte-order mark; a value may go on over lines ending in "\\".
        std::wstring text(bytes.size() / 2, L'\0');
        memcpy(text.data(), bytes.data(), text.size() * 2);
        std::string key;
        std::string line;
        for (const std::string& raw : SplitLines(Utf8(text))) {
            line += raw;
            if (!line.empty() && line.back() == '\\') {
                line.pop_back();
                continue;
            }
            if (line.size() > 2 && line.front() == '[') {
                key = line.substr(1, line.size() - 2);
                contents.insert(key);
            } else if (!line.empty() && line.front() != '\xEF' && line.rfind("Windows Registry", 0) != 0) {
                contents.insert(key + ": " + line);
            }
            line.clear();
        }
    }
    for (const std::string& path : ListTree("C:\\"))
        if (path.rfind("windows\\", 0) != 0 && ("C:\\" + path).rfind(exceptFolder, 0) != 0)
            contents.insert("C:\\" + path);
    return contents;
}

std::vector<std::string> Without(const std::set<std::string>& these, const std::set<std::string>& those) {
    std::vector<std::string> rest;
    std::set_difference(these.begin(), these.end(), those.begin(), those.end(), std::back_inserter(rest));
    return rest;
}

// Install, uninstall from the list of installed programs and two starts leave
// the registry and the disk as they were, but for what the toolbar's own
// HKLM base key keeps (the parent's password, which the toolbar wrote), and
// the key of the fixture modules' own registration marks.
TEST_F(Lifecycle, AWholeLifeLeavesThePrefixAsItWas) {
    const std::string snapshots = "C:\\lifecycle-snapshots\\";
    const std::string fixtureMarks = "HKEY_CURRENT_USER\\Software\\KestrovaFixture";
    const std::string base = std::string("HKEY_LOCAL_MACHINE\\") + kBaseKey;
    Restart();
    const std::set<std::string> before = PrefixContents(snapshots);
    Install();
    Uninstall();
    Restart();
    const std::set<std::string> after = PrefixContents(snapshots);
    EXPECT_EQ(Without(before, after), std::vector<std::string>{});
    std::vector<std::string> added = Without(after, before);
    std::erase_if(added, [&](const std::string& entry) { return entry.rfind(fixtureMarks, 0) == 0; });
    EXPECT_EQ(added, (std::vector<std::string>{base, base + "\\Options",
                                               base + "\\Options: \"SuperPass\"=\"" + StoredValue(kPassword) + "\""}));
    RemoveTree(snapshots);
}

// A REG_SZ value as UTF-8, read through the wide-character function; "" when absent.
std::string WideRegistryText(HKEY root, const std::string& key, const std::string& name) {
    wchar_t data[2048] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegGetValueW(root, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return {};
    return Utf8(data);
}

// The user's temporary folder (TEMP and TMP), for this process and the
// programs it starts and in the user's environment, put back when destroyed.
class TemporaryFolderSetting {
public:
    explicit TemporaryFolderSetting(const std::string& folder) {
        for (const wchar_t* name : {L"TEMP", L"TMP"}) {
            wchar_t old[MAX_PATH * 2] = {};
            const DWORD length = GetEnvironmentVariableW(name, old, MAX_PATH * 2);
            saved_.push_back({name, std::wstring(old, length < MAX_PATH * 2 ? length : 0),
                              GetRegValue(HKEY_CURRENT_USER, "Environment", Utf8(name))});
            SetEnvironmentVariableW(name, Wide(folder).c_str());
            const std::wstring value = Wide(folder);
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
                RegCloseKey(key);
            }
        }
    }
    ~TemporaryFolderSetting() {
        for (const Saved& saved : saved_) {
            SetEnvironmentVariableW(saved.name, saved.environment.empty() ? nullptr : saved.environment.c_str());
            if (saved.registry)
                SetRegValue(HKEY_CURRENT_USER, "Environment", Utf8(saved.name), saved.registry->type, saved.registry->data);
            else
                DeleteRegValue(HKEY_CURRENT_USER, "Environment", Utf8(saved.name));
        }
    }
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    struct Saved {
        const wchar_t* name;
        std::wstring environment;
        std::optional<RegValue> registry;
    };
    std::vector<Saved> saved_;
};

// The package and the user's temporary folder in folders whose names the
// ANSI code page cannot spell (Cyrillic and Chinese letters): the whole life
// goes as anywhere else, and the log names them readably (UTF-8).
TEST_F(Lifecycle, FoldersNamedInAnyScriptWork) {
    const std::string letters = "\xD0\x97\xD0\xBE\xD1\x8F-\xE6\x9D\x8E";  // Zoya and Li, in their scripts
    const std::string package = FreshFolder("lifecycle " + letters);
    CopyTree(package_, package);
    const std::string temporary = FreshFolder("temp " + letters);
    const TemporaryFolderSetting temporarySetting(temporary);
    const std::string log = package + "setup " + letters + ".log";

    RunResult install = RunProgram(Quote(package + "uninstall.exe") + " -install -log " + Quote(log), PressInTurn({}), 60000);
    ASSERT_TRUE(install.started && !install.timedOut);
    ASSERT_TRUE(install.dialogs.empty()) << install.dialogs.front().ToString();
    EXPECT_TRUE(FileExists(std::string(kInstallFolder) + "SampleBar.dll"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "DisplayName"), "Sample Bar");
    const std::string logText = ReadFileBytes(log).value_or("");
    EXPECT_NE(logText.find("| start | " + package + "uninstall.exe -install -log " + log), std::string::npos) << logText;
    EXPECT_NE(logText.find("settings loaded from " + package + "toolbar.ini"), std::string::npos) << logText;

    SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
    // The -df job's way, whose copy lies in the temporary folder.
    UninstallWithTheBootDeletionRefused();
    const std::string copy = temporary + "uninstall.exe";
    EXPECT_TRUE(FileExists(copy));
    EXPECT_EQ(WideRegistryText(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey),
              Quote(copy) + " -df " + Quote(kInstallFolder));
    Restart();
    EXPECT_FALSE(FolderExists(kInstallFolder));
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    RemoveTree(package);
}

// Windows runs RunOnce commands of at most 260 characters: the -df job's
// command leaves its log file out first, and one still too long is not
// written at all; the folder is then named for deletion by hand.
TEST_F(Lifecycle, TheDeferredDeleteCommandStaysWithinWhatRunOnceRuns) {
    WritePrivateProfileStringA("Settings", "LogFile", "setup.log", (package_ + "toolbar.ini").c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, (package_ + "toolbar.ini").c_str());
    const std::string folder = kInstallFolder;
    // The command without its log: the copy and the folder, quoted, and " -df ".
    const auto bareLength = [&](size_t tempLength) { return 1 + tempLength + 13 + 1 + 5 + 1 + folder.size() + 1; };
    for (const size_t wanted : {size_t(255), size_t(270)}) {
        SCOPED_TRACE(wanted);
        size_t tempLength = 0;
        while (bareLength(tempLength) < wanted) ++tempLength;
        const std::string base = "C:\\lifecycle-long-temp\\";
        const std::string temporary = base + std::string(tempLength - base.size() - 1, 't') + "\\";
        RemoveTree(base);
        MakeFolders(temporary);
        const TemporaryFolderSetting temporarySetting(temporary);
        Install();
        auto command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
        ASSERT_TRUE(command);
        const FaultRun refused = RunRefusingForGood(*command, [](const Dialog& dialog) {
            if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, kPassword);
            PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : IDYES);
        }, SystemChangingFunctions(), {"MoveFileExW", folder + "toolbar.ini"});
        ASSERT_TRUE(refused.run.started && !refused.run.timedOut);
        const std::optional<std::string> written = GetRegString(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey);
        if (wanted <= 260) {
            EXPECT_EQ(written, Quote(temporary + "uninstall.exe") + " -df " + Quote(folder));
            EXPECT_EQ(refused.run.dialogs.size(), 2u);
        } else {
            EXPECT_FALSE(written);
            EXPECT_FALSE(FileExists(temporary + "uninstall.exe"));
            ASSERT_EQ(refused.run.dialogs.size(), 3u);
            EXPECT_NE(refused.run.dialogs[2].text.find("the deletion of " + folder + " at the next start (delete that "
                                                       "folder by hand)"),
                      std::string::npos)
                << refused.run.dialogs[2].ToString();
        }
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey);
        CleanUp();
        RemoveTree(base);
    }
}

// The copy that ran at one start goes at the next, while the copy of an
// uninstall made in between runs at that very start and deletes its folder.
TEST_F(Lifecycle, AnUninstallBetweenTwoStartsIsFinishedByTheSecond) {
    const std::vector<std::string> tempBefore = ListTree(TempFolder());
    Install();
    UninstallWithTheBootDeletionRefused();
    Restart();
    Install();
    UninstallWithTheBootDeletionRefused();
    Restart();
    EXPECT_FALSE(FolderExists(kInstallFolder));
    Restart();
    EXPECT_EQ(ListTree(TempFolder()), tempBefore);
}

TEST_F(Lifecycle, AToolbarWhoseParentSetNoPasswordIsUninstalledWithTheFallback) {
    // The sample package ships the release's fallback password in its toolbar.ini.
    Install(false);
    Uninstall("quillon");
    Restart();
    EXPECT_FALSE(FolderExists(kInstallFolder));
}

// A reinstall before the next start takes back every deletion an uninstall
// left for that start, whichever way it went, the scanner's too (a browser
// held it at the uninstall), and keeps what other programs asked of it.
TEST_F(Lifecycle, AReinstallBeforeTheRestartKeepsTheNewInstall) {
    const std::string others = "C:\\lifecycle-others\\";
    const std::string scanner = CommonFilesFolder() + "scanner\\tivra.dll";
    for (const Handover handover : {Handover::AtBoot, Handover::ToDeferredDeleteJob}) {
        SCOPED_TRACE(handover == Handover::AtBoot ? "at boot" : "by the -df job");
        RemoveTree(others);
        WriteFileBytes(others + "gone.txt", "delete me");
        WriteFileBytes(others + "old.txt", "move me");
        ASSERT_TRUE(MoveFileExA((others + "gone.txt").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
        ASSERT_TRUE(MoveFileExA((others + "old.txt").c_str(), (others + "new.txt").c_str(),
                                MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
        const std::wstring othersPairs = PendingFileOperationsStored();

        Install();
        {
            UniqueModule browser(LoadLibraryA(scanner.c_str()));
            ASSERT_TRUE(browser);
            if (handover == Handover::AtBoot)
                Uninstall();
            else
                UninstallWithTheBootDeletionRefused();
        }
        ASSERT_TRUE(FileExists(scanner));
        Install();
        EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
        EXPECT_EQ(PendingFileOperationsIn(kInstallFolder).size(), 0u);
        EXPECT_EQ(PendingFileOperationsIn(CommonFilesFolder() + "scanner").size(), 0u);
        EXPECT_TRUE(PendingFileOperationsStored() == othersPairs) << "other programs' operations changed";
        Restart();
        EXPECT_EQ(ListTree(kInstallFolder), kInstalledFiles);
        EXPECT_TRUE(FileExists(scanner));
        EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kScannerClassKey));
        EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
        EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
        EXPECT_FALSE(FileExists(others + "gone.txt"));
        EXPECT_EQ(ReadFileBytes(others + "new.txt"), "move me");
        RemoveSamplePackageInstall();
    }
    RemoveTree(others);
}

// An upgrade from a package on a read-only medium while the browser holds the
// installed main module: the new module goes in under a numbered name, the
// toolbar runs from it, the uninstall unregisters that file, and the same
// package installs again afterwards. (Wine running as root writes read-only
// files anyway; what a read-only medium would refuse is asked of the
// attributes: the package's toolbar.ini is never written, and no installed
// copy keeps the read-only attribute that would refuse the install's write.)
TEST_F(Lifecycle, AnUpgradeWhileTheBrowserRunsFromAReadOnlyPackageStaysRemovable) {
    const std::string packageIni = package_ + "toolbar.ini";
    const std::string packageIniBytes = *ReadFileBytes(packageIni);
    for (const std::string& entry : ListTree(package_))
        if (entry.back() != '\\') SetFileAttributesA((package_ + entry).c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string installed = kInstallFolder;
    const std::string classKey = kToolbarClassKey + "\\InprocServer32";
    const auto dllName = [&] {
        char name[256] = {};
        GetPrivateProfileStringA("Main", "DllName", "", name, sizeof name, (installed + "toolbar.ini").c_str());
        return std::string(name);
    };

    Install();
    ASSERT_EQ(GetRegString(HKEY_CLASSES_ROOT, classKey, ""), installed + "SampleBar.dll");
    for (const std::string& entry : ListTree(installed))
        EXPECT_FALSE(GetFileAttributesA((installed + entry).c_str()) & FILE_ATTRIBUTE_READONLY) << entry;
    {
        UniqueModule browser(LoadLibraryA((installed + "SampleBar.dll").c_str()));
        ASSERT_TRUE(browser);
        Install();
        EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, classKey, ""), installed + "SampleBar1.dll");
        EXPECT_EQ(dllName(), "SampleBar1.dll");
        EXPECT_EQ(ReadFileBytes(packageIni), packageIniBytes);
        EXPECT_TRUE(GetFileAttributesA(packageIni.c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    Uninstall();
    EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, "Software\\KestrovaFixture\\Registered", "SampleBar1.dll"));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, classKey));
    Restart();
    EXPECT_FALSE(FolderExists(kInstallFolder));

    Install();
    EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, classKey, ""), installed + "SampleBar.dll");
    EXPECT_EQ(dllName(), "SampleBar.dll");
    for (const std::string& entry : ListTree(package_))
        SetFileAttributesA((package_ + entry).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
