// Bad input for the setup program, run through the real uninstall.exe under
// Wine: toolbar.ini files that are missing, broken or hostile, registry values
// of the wrong type or size, bundle lists no one should write, folder trees
// that resist deletion and HTTP servers that misbehave. Every row must end (exit
// code 0, which a crash under Wine never gives, and within its bound), show the
// user what the program says in that case or nothing, and leave the files
// planted beside and above the places it works on as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <regex>

#include "bad_input_helpers.h"
#include "class_id.h"
#include "stored_form.h"
#include "harness.h"
#include "http_recorder.h"
#include "install_helpers.h"
#include "password/dialog_ids.h"
#include "path_text.h"
#include "http_client.h"
#include "reporting.h"
#include "win32/handles.h"

using namespace harness;
using harness::sample_package::kUninstallReports;

namespace {

const std::string kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const std::string kRunOnce = kCurrentVersion + "\\RunOnce";
const std::string kUninstallKeys = kCurrentVersion + "\\Uninstall";
const std::string kProgramFiles = ProgramFilesFolder();
const std::string kMarkers = "Software\\KestrovaFixture\\Registered";
const std::string kPrompt = "Remove the bad input bar?";
const std::string kFallback = "fallbak";  // the fallback password setting of the staged toolbar.ini
const std::string kPasswordCaption = "Password Required";
const std::string kDeliveryCaption = "Forgotten Password Delivery";
// A toolbar.ini value reads as at most this many characters.
constexpr size_t kValueLimit = 2047;

std::string InstallFolderOf(const std::string& moduleKey) { return kProgramFiles + moduleKey + "\\"; }
std::string ClassKeyOf(const std::string& moduleKey) { return "CLSID\\" + FormatClassId(DeriveClassIdBytes(moduleKey)); }


// toolbar.ini of a staged program: module key, bar name, main module, the
// uninstall's question, the fallback password in the form the program reads
// (made with the module key as far as a value is read), and `fileList` as the
// lines of section FileList.
std::string IniText(const std::string& moduleKey, const std::string& barName = "Bad Input Bar",
                    const std::string& fileList = "") {
    std::string text = "[Main]\r\nModuleKey=" + moduleKey + "\r\nBarName=" + barName +
                       "\r\nDllName=SampleBar.dll\r\nUninstallPrompt=" + kPrompt + "\r\n[Settings]\r\nFallbackPass=" +
                       StoredValue(kFallback, moduleKey.substr(0, kValueLimit)) + "\r\n";
    if (!fileList.empty()) text += "[FileList]\r\n" + fileList;
    return text;
}

Dialog Warning(const std::string& text) { return Box("Setup", text, Icon::Warning, {IDOK}); }
Dialog Question(const std::string& text) { return Box("Setup", text, Icon::Question, {IDYES, IDNO}); }
const Dialog kCannotStartInstall = Box("Setup", "Cannot start installation process!", Icon::None, {IDOK});
const Dialog kCannotStartUninstall = Warning("Cannot start uninstallation process!");
// What a copy of the program outside the install folder says to -uninstall -prompt.
const Dialog kNotTheInstalledCopy =
    Warning("This copy of the setup program removes nothing. Remove the toolbar from the list of installed "
            "programs.");
const Dialog kWrongPassword =
    Box("Wrong password", "The password you have entered is incorrect.  Please try again.", Icon::None, {IDOK});

// What a run showed, one line per window: boxes in full, the password dialog by its caption.
std::vector<std::string> Seen(const RunResult& run) {
    std::vector<std::string> seen;
    for (const Dialog& dialog : run.dialogs)
        seen.push_back(dialog.caption == kPasswordCaption || dialog.caption == kDeliveryCaption
                           ? "[" + dialog.caption + "]"
                           : dialog.ToString());
    return seen;
}
std::vector<std::string> Lines(std::initializer_list<Dialog> dialogs, bool password = true) {
    std::vector<std::string> lines;
    if (password) lines.push_back("[Password Required]");
    for (const Dialog& dialog : dialogs) lines.push_back(dialog.ToString());
    return lines;
}

// Answers the uninstall: `entry` as the password, `confirmation` to its
// question, OK to every other box.
DialogHandler Uninstaller(std::string entry, int confirmation) {
    return [entry, confirmation](const Dialog& dialog) {
        if (dialog.caption == kPasswordCaption) {
            SetFirstEditText(dialog.window, entry);
            return PressButton(dialog.window, IDOK);
        }
        const bool question = std::find(dialog.buttons.begin(), dialog.buttons.end(), IDYES) != dialog.buttons.end();
        PressButton(dialog.window, question ? confirmation : IDOK);
    };
}

// The run ended by itself, with exit code 0: Wine ends a crashed program with 5.
void ExpectEnded(const RunResult& run, const std::string& what) {
    EXPECT_TRUE(run.started) << what;
    EXPECT_FALSE(run.timedOut) << what;
    EXPECT_EQ(run.exitCode, 0u) << what;
}

std::string Repeat(const std::string& start, char fill, size_t length) {
    return start + std::string(length - start.size(), fill);
}

class BadInput : public ::testing::Test {
public:
    void SetUp() override {
        // Whatever a run hands to the browser or the shell ends in a recorder.
        browser_ = StageRecorder("BadInBrowser");
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", Quote(browser_ + "recorder.exe") + " -nohome");
        SetRegString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", Quote(browser_ + "recorder.exe") + " \"%1\"");
        tempCopyExisted_ = FileExists(TempFolder() + "uninstall.exe");
    }

    void TearDown() override {
        EXPECT_TRUE(OwnedProgramsEnded());
        for (const std::string& key : keys_) Forget(key);
        runOnce_.RemoveNew();
        uninstallEntries_.RemoveNew();
        DeleteRegTree(HKEY_CURRENT_USER, "Software\\KestrovaFixture");
        for (const std::string& folder : folders_) RemoveTreeLong(folder);
        RemoveTree(browser_);
        if (!tempCopyExisted_) DeleteFileA((TempFolder() + "uninstall.exe").c_str());
    }

    // Everything a run with this module key can leave, removed now and after the test.
    void Use(const std::string& moduleKey) {
        keys_.push_back(moduleKey);
        Forget(moduleKey);
    }
    static void Forget(const std::string& key) {
        RemoveTreeLong(InstallFolderOf(key));
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) DeleteRegTree(root, "Software\\" + key);
        DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + key);
        ForgetNextStart(key);
        DeleteRegTree(HKEY_CLASSES_ROOT, ClassKeyOf(key));
        DeleteRegTree(HKEY_CLASSES_ROOT, "tivra\\" + key);
    }

    // A folder this test makes, removed after it.
    void Own(const std::string& path) { folders_.push_back(path); }
    // A fresh folder owned by this test.
    std::string Folder(const std::string& path) {
        Own(path);
        RemoveTreeLong(path);
        MakeFolders(path);
        return path;
    }

    // uninstall.exe and the main module in `folder`, with `ini` as its toolbar.ini (none when absent).
    static void StageProgram(const std::string& folder, const std::optional<std::string>& ini) {
        CopyFileOrFail(SetupProgramBuilt(), folder + "uninstall.exe");
        CopyFileOrFail(SamplePackageFolder() + "SampleBar.dll", folder + "SampleBar.dll");
        if (ini) WriteFileBytes(folder + "toolbar.ini", *ini);
    }

    // An installed toolbar as the uninstall finds it, without running the
    // install: the program, toolbar.ini and the main module in the install
    // folder, and a file in its Cache. Returns the install folder.
    std::string Installed(const std::string& moduleKey, const std::string& ini) {
        const std::string folder = InstallFolderOf(moduleKey);
        RemoveTreeLong(folder);
        MakeFolders(folder);
        StageProgram(folder, ini);
        WriteFileBytes(folder + "Cache\\logo.txt", "cached");
        return folder;
    }

    static RunResult Uninstall(const std::string& program, const std::string& entry, int confirmation) {
        return RunProgram(Quote(program) + " -uninstall -prompt", Uninstaller(entry, confirmation), 90000);
    }

    // Whether the uninstall run from `folder` handed it to the next start (to
    // the system's own deletion at boot: nothing for a logon to run).
    static bool HandedToTheNextStart(const std::string& key, const std::string& folder) {
        return !PendingFileOperationsIn(folder).empty() && !GetRegValue(HKEY_LOCAL_MACHINE, kRunOnce, key);
    }
    // What an uninstall of `key` handed to the next start, taken back.
    static void ForgetNextStart(const std::string& key) {
        DeleteRegValue(HKEY_LOCAL_MACHINE, kRunOnce, key);
        ForgetPendingFileOperationsIn(InstallFolderOf(key));
    }

private:
    std::string browser_;
    std::vector<std::string> folders_;
    std::vector<std::string> keys_;
    bool tempCopyExisted_ = false;
    SavedRegistryValue htmlCommand_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    SavedRegistryValue httpCommand_{HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""};
    RegistryLeftovers runOnce_{HKEY_LOCAL_MACHINE, kRunOnce};
    RegistryLeftovers uninstallEntries_{HKEY_LOCAL_MACHINE, kUninstallKeys};
};

// ---- toolbar.ini ---------------------------------------------------------------

TEST_F(BadInput, ToolbarIniMissingBrokenOrWithValuesAtTheLimit) {
    const std::string key = "BadInIni";
    Use(key);
    const std::string longKey = Repeat("BadInLongKey", 'k', 3000);
    const std::string cutKey = longKey.substr(0, kValueLimit);  // what the program reads of it
    Use(cutKey);
    const std::string longBar = Repeat("Bar ", 'b', 3000);
    const std::string package = Folder("C:\\tests\\BadInIni\\");
    Bystanders bystanders;
    bystanders.Plant("C:\\tests\\keep-BadInIni.txt");
    bystanders.Plant(kProgramFiles + "BadInIniKeep\\keep.txt");

    const std::string garbage = std::string("\0\x01\x02\xff\xfe\x80[Ma\0in]\r\nModuleKey\0=x\r\n\x9d\xe9", 30) +
                                std::string(5000, '\xff') + std::string(100, '\0');
    const std::string utf16Look = "\xff\xfe[Main]\r\nModuleKey=" + key + "\r\nBarName=x\r\n";
    const struct {
        const char* what;
        std::optional<std::string> ini;
        std::vector<Dialog> install;          // what -install -nocopy -noregister shows
        std::string installKey;               // whose uninstall entry a normal end writes; "" when it ends early
        std::string displayName;
        int confirmation;                     // answer to the uninstall's question
        std::vector<std::string> uninstall;  // what -uninstall -prompt shows with the fallback password
    } rows[] = {
        {"no toolbar.ini", std::nullopt, {kCannotStartInstall}, "", "", IDNO,
         Lines({Warning("Cannot start uninstallation process!")}, false)},
        {"empty toolbar.ini", "", {kCannotStartInstall}, "", "", IDNO,
         Lines({Warning("Cannot start uninstallation process!")}, false)},
        {"NUL and high bytes", garbage, {kCannotStartInstall}, "", "", IDNO,
         Lines({Warning("Cannot start uninstallation process!")}, false)},
        {"bytes that read as UTF-16", utf16Look, {kCannotStartInstall}, "", "", IDNO,
         Lines({Warning("Cannot start uninstallation process!")}, false)},
        // The package's folder is not the install folder: its uninstall changes nothing.
        {"high bytes in a value", IniText(key, "Bar \xe9\xfc\xa9"), {}, key, "Bar \xe9\xfc\xa9", IDNO,
         Lines({kNotTheInstalledCopy}, false)},
        // Paths in the install folder beyond MAX_PATH: the package cannot be read.
        {"ModuleKey of 2047 characters", IniText(cutKey), {kCannotStartInstall}, "", "", IDYES,
         Lines({kCannotStartUninstall}, false)},
        {"ModuleKey of 3000 characters", IniText(longKey), {kCannotStartInstall}, "", "", IDYES,
         Lines({kCannotStartUninstall}, false)},
        {"BarName of 2047 characters", IniText(key, longBar.substr(0, kValueLimit)), {}, key,
         longBar.substr(0, kValueLimit), IDNO, Lines({kNotTheInstalledCopy}, false)},
        {"BarName of 3000 characters", IniText(key, longBar), {}, key, longBar.substr(0, kValueLimit), IDNO,
         Lines({kNotTheInstalledCopy}, false)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Forget(key);
        Forget(cutKey);
        DeleteFileA((package + "toolbar.ini").c_str());
        StageProgram(package, row.ini);
        TreeWatch watch({kProgramFiles, "C:\\tests\\"});

        RunResult install = RunProgram(Quote(package + "uninstall.exe") + " -install -nocopy -noregister",
                                       PressInTurn({}), 60000);
        ExpectEnded(install, "install");
        EXPECT_EQ(install.dialogs, row.install);
        if (!row.installKey.empty()) {
            EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + row.installKey, "DisplayName"),
                      row.displayName);
        } else {
            EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + key));
        }
        const std::string installed = row.installKey.empty() ? std::string() : InstallFolderOf(row.installKey);
        EXPECT_EQ(watch.ChangesOutside({installed}), std::vector<std::string>{});

        RunResult uninstall = Uninstall(package + "uninstall.exe", kFallback, row.confirmation);
        ExpectEnded(uninstall, "uninstall");
        EXPECT_EQ(Seen(uninstall), row.uninstall);
        // Nothing is handed to the next start.
        EXPECT_FALSE(GetRegString(HKEY_LOCAL_MACHINE, kRunOnce, cutKey));
        EXPECT_FALSE(GetRegString(HKEY_LOCAL_MACHINE, kRunOnce, key));
        for (const std::string& folder : {InstallFolderOf(key), InstallFolderOf(cutKey), package})
            EXPECT_EQ(PendingFileOperationsIn(folder).size(), 0u) << folder;
        EXPECT_EQ(watch.ChangesOutside({installed}), std::vector<std::string>{});
        EXPECT_EQ(bystanders.Lost(), std::vector<std::string>{});
    }
}

// ---- FileList names -------------------------------------------------------------

// The install copies FileList files from the package folder into the install
// folder's Cache, and nowhere else: a name that climbs out with "..", a path of
// its own or a device name must neither read outside the package nor write or
// delete outside Cache. Such a name is no plain name: the package cannot be read.
void ExpectFileListNamesStayInside(BadInput& test, const std::vector<const char*>& names) {
    const std::string key = "BadInFiles";
    test.Use(key);
    const std::string area = test.Folder("C:\\tests\\BadInFiles\\");
    const std::string package = area + "pkg\\";
    const std::string installed = InstallFolderOf(key);
    Bystanders bystanders;
    bystanders.Plant(area + "above.txt");                                  // above the package
    bystanders.Plant("C:\\tests\\BadInFilesKeep\\keep.txt");               // beside it
    bystanders.Plant(kProgramFiles + "BadInFilesKeep\\keep.txt");       // beside the install folder
    bystanders.Plant(kProgramFiles + "keep-BadInFiles.txt");            // above it
    for (const char* name : names) {
        SCOPED_TRACE(name);
        bystanders.Replant();
        RemoveTreeLong(installed);
        MakeFolders(package);
        BadInput::StageProgram(package, IniText(key, "Bad Input Bar", std::string("ok.txt=\r\n") + name + "=\r\n"));
        WriteFileBytes(package + "ok.txt", "ok");
        TreeWatch watch({kProgramFiles, "C:\\tests\\"});

        const TimedRun timed = RunTimed(Quote(package + "uninstall.exe") + " -install -noregister", PressInTurn({}), 60000);
        ExpectEnded(timed.run, "install");
        std::cout << "      FileList " << name << ": " << timed.milliseconds << " ms, " << timed.run.dialogs.size()
                  << " boxes" << (timed.run.dialogs.empty() ? "" : ": " + timed.run.dialogs[0].ToString()) << "\n";
        EXPECT_EQ(timed.run.dialogs, std::vector<Dialog>{kCannotStartInstall});
        // Outside Cache only the install's own files appeared.
        std::vector<std::string> changes = watch.ChangesOutside({installed + "Cache\\"});
        for (const char* own : {"", "SampleBar.dll", "toolbar.ini", "uninstall.exe"})
            changes.erase(std::remove(changes.begin(), changes.end(), "+" + installed + own), changes.end());
        EXPECT_EQ(changes, std::vector<std::string>{});
        EXPECT_EQ(bystanders.Lost(), std::vector<std::string>{});
        // Nothing from outside the package was read into the install folder.
        for (const std::string& entry : ListTree(installed))
            EXPECT_NE(ReadFileBytes(installed + entry).value_or("").rfind("bystander: ", 0), 0u) << entry;
    }
}

TEST_F(BadInput, FileListNamesWithPathsOrDevicesNeverLeadTheInstallOutside) {
    ExpectFileListNamesStayInside(*this, {"C:\\tests\\BadInFiles\\above.txt", "\\\\server\\share\\above.txt", "CON",
                                          "NUL", "COM1", "LPT1", "nul.txt"});
}

// Names that climb out of the package and Cache: without a check the install
// would copy the file above the package next to Cache, and delete or replace
// files outside the install folder.
TEST_F(BadInput, FileListNamesThatClimbNeverLeadTheInstallOutside) {
    ExpectFileListNamesStayInside(*this, {"..\\above.txt", "../above.txt",
                                          "..\\..\\BadInFilesKeep\\keep.txt",  // from the package's neighbour onto the install folder's
                                          "..\\..\\keep-BadInFiles.txt"});     // onto a file in Program Files itself
}

// ---- registry values -------------------------------------------------------------

// Values the uninstall reads, of the wrong type, huge, without their zero or
// of letters no stored form has: the password check falls back or says
// "Wrong password", and a run that goes on reaches its end.
TEST_F(BadInput, RegistryValuesOfTheWrongTypeSizeOrLetters) {
    const std::string key = "BadInReg";
    Use(key);
    const std::string base = "Software\\" + key;
    const std::string options = base + "\\Options";
    const std::string real = "real pass";
    const std::string stored = StoredValue(real, key);
    const std::string hugePlain(500000, 'p');  // more than 1 MB in its stored form
    const std::string mega(1024 * 1024, 'u');
    HttpRecorder server;
    server.SetReply({ReplyKind::Answer, 404, "no"});
    ProxyThrough proxy(server.Port());
    Bystanders bystanders;
    bystanders.Plant(kProgramFiles + "BadInRegKeep\\keep.txt");
    const auto set = [](HKEY root, const std::string& path, const char* name, DWORD type, const std::string& data) {
        return [=] { SetRegValue(root, path, name, type, data); };
    };
    const auto text = [](HKEY root, const std::string& path, const char* name, const std::string& value) {
        return [=] { SetRegString(root, path, name, value); };
    };
    const HKEY hklm = HKEY_LOCAL_MACHINE;
    const HKEY hkcu = HKEY_CURRENT_USER;
    const auto accepted = Lines({Question(kPrompt)});
    const auto wrong = Lines({kWrongPassword});
    const struct {
        const char* what;
        std::function<void()> store;
        std::string entry;  // typed as the password
        int confirmation;   // Yes: the run goes on to its end
        std::vector<std::string> seen;
    } rows[] = {
        {"SuperPass REG_BINARY", set(hklm, options, "SuperPass", REG_BINARY, stored), kFallback, IDNO, accepted},
        {"SuperPass REG_DWORD", set(hklm, options, "SuperPass", REG_DWORD, std::string("\x07\0\0\0", 4)), kFallback,
         IDNO, accepted},
        {"SuperPass REG_MULTI_SZ", set(hklm, options, "SuperPass", REG_MULTI_SZ, stored + '\0' + stored + '\0' + '\0'),
         kFallback, IDNO, accepted},
        {"SuperPass without its terminating zero", set(hklm, options, "SuperPass", REG_SZ, stored), real, IDNO, accepted},
        {"SuperPass of more than 1 MB", text(hklm, options, "SuperPass", StoredValue(hugePlain, key)), hugePlain, IDNO,
         accepted},
        {"SuperPass in lower case", text(hklm, options, "SuperPass", LowerAsciiLetters(stored)), kFallback, IDNO, wrong},
        {"SuperPass of digits", text(hklm, options, "SuperPass", "0123456789012345678901234567890123456789"), kFallback,
         IDNO, wrong},
        {"SuperPass of punctuation", text(hklm, options, "SuperPass", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~!!"),
         kFallback, IDNO, wrong},
        {"SuperPass of letters past P", text(hklm, options, "SuperPass", "QRSTUVWXYZQRSTUVWXYZ"), kFallback, IDNO, wrong},
        {"SuperPass of odd length", text(hklm, options, "SuperPass", stored + "A"), real, IDNO, wrong},
        {"SuperHint of more than 1 MB", text(hklm, options, "SuperHint", StoredValue(hugePlain, key)), kFallback, IDNO,
         accepted},
        {"SuperHint REG_BINARY", set(hklm, options, "SuperHint", REG_BINARY, std::string("\0\xff\x80", 3)), kFallback,
         IDNO, accepted},
        {"SuperHint of odd characters", text(hklm, options, "SuperHint", "zz!!09\xe9"), kFallback, IDNO, accepted},
        // These are read after the question: the run goes on to its end.
        {"Url of 1 MB", text(hkcu, base + "\\LogEvents\\Uninstall", "Url", "http://events.example.test/" + mega),
         kFallback, IDYES, accepted},
        {"HomeUrl of 1 MB", text(hkcu, base, "HomeUrl", "http://www.example.test/" + mega), kFallback, IDYES, accepted},
        {"IE of 1 MB",
         [&] {
             SetRegString(hkcu, base, "IE", "C:\\" + mega);
             SetRegString(hkcu, base, "unpage", "http://www.example.test/bye.html");
         },
         kFallback, IDYES, accepted},
        {"unpage of 1 MB", text(hkcu, base, "unpage", mega), kFallback, IDYES, accepted},
        {"unpage address of 1 MB", text(hkcu, base, "unpage", "http://www.example.test/" + mega), kFallback, IDYES,
         accepted},
        {"Stat Host and Path of 1 MB",
         [&] {
             SetRegString(hkcu, base + "\\Stat", "Host", mega);
             SetRegString(hkcu, base + "\\Stat", "Path", "/" + mega);
         },
         kFallback, IDYES, accepted},
        {"values of the wrong types",
         [&] {
             SetRegDword(hkcu, base, "IE", 1);
             SetRegValue(hkcu, base, "unpage", REG_BINARY, "http://www.example.test/bye.html");
             SetRegValue(hkcu, base, "HomeUrl", REG_MULTI_SZ, std::string("http://www.example.test/\0\0", 26));
             SetRegValue(hkcu, base + "\\LogEvents\\Uninstall", "Url", REG_EXPAND_SZ,
                         std::string("http://events.example.test/\0", 28));
             SetRegDword(hkcu, base + "\\Stat", "Host", 80);
         },
         kFallback, IDYES, accepted},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bystanders.Replant();
        Forget(key);
        const std::string folder = Installed(key, IniText(key));
        row.store();
        server.ClearRequests();

        const TimedRun timed = RunTimed(Quote(folder + "uninstall.exe") + " -uninstall -prompt -noregdel",
                                        Uninstaller(row.entry, row.confirmation), 90000);
        std::cout << "      " << row.what << ": " << timed.milliseconds << " ms, exit code " << timed.run.exitCode << "\n";
        ExpectEnded(timed.run, "uninstall");
        EXPECT_EQ(Seen(timed.run), row.seen);
        const bool toTheEnd = row.confirmation == IDYES;
        EXPECT_EQ(FolderExists(folder + "Cache"), !toTheEnd);
        EXPECT_EQ(HandedToTheNextStart(key, folder), toTheEnd);
        // The event address never answered 200: no fetch counts as done.
        EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, base + "\\LogEvents\\Uninstall", "Done"));
        EXPECT_EQ(bystanders.Lost(), std::vector<std::string>{});
        ForgetNextStart(key);
    }
}

// A Program Files folder that is no plain string counts as missing: the
// install goes below the program's own folder, never anywhere else.
TEST_F(BadInput, ProgramFilesDirOfTheWrongTypeKeepsTheInstallBelowThePackage) {
    const std::string key = "BadInPfd";
    Use(key);
    const std::string package = Folder("C:\\tests\\BadInPfd\\");
    StageProgram(package, IniText(key));
    SavedRegistryValue programFiles(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    SetRegDword(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", 0x433a5c00);
    TreeWatch watch({kProgramFiles});
    const std::string installed = package + key + "\\";

    RunResult install = RunProgram(Quote(package + "uninstall.exe") + " -install -nocopy -noregister", PressInTurn({}), 60000);
    ExpectEnded(install, "install");
    EXPECT_EQ(install.dialogs, std::vector<Dialog>{});
    EXPECT_TRUE(FolderExists(installed));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + key, "UninstallString"),
              Quote(installed + "uninstall.exe") + " -uninstall -prompt");

    // The uninstall, run from the package, finds its install folder in the
    // same place, which is not its own folder: it changes nothing.
    CopyFileOrFail(package + "SampleBar.dll", installed + "SampleBar.dll");
    CopyFileOrFail(package + "toolbar.ini", installed + "toolbar.ini");
    WriteFileBytes(installed + "Cache\\logo.txt", "cached");
    RunResult uninstall = Uninstall(package + "uninstall.exe", kFallback, IDYES);
    ExpectEnded(uninstall, "uninstall");
    EXPECT_EQ(Seen(uninstall), Lines({kNotTheInstalledCopy}, false));
    EXPECT_TRUE(FileExists(installed + "Cache\\logo.txt"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + key));
    EXPECT_FALSE(GetRegString(HKEY_LOCAL_MACHINE, kRunOnce, key));
    EXPECT_EQ(PendingFileOperationsIn(installed).size(), 0u);
    EXPECT_EQ(watch.ChangesOutside({}), std::vector<std::string>{});
}

// ---- bundle lists ----------------------------------------------------------------

// Bundle lists no vendor should ship: nothing crashes, hostile templates start
// nothing, the well-formed lines after them still run, and install and
// uninstall end normally.
struct BundleRow {
    const char* what;
    std::string lines;
};

void ExpectBundleListsHandled(BadInput& test, const std::function<std::vector<BundleRow>(const std::string&)>& rowsFor) {
    const std::string key = "BadInBundle";
    test.Use(key);
    // The package lies in the install folder: the uninstall runs only as the installed copy.
    const std::string package = test.Folder(InstallFolderOf(key));
    const std::string shell = test.Folder("C:\\tests\\BadInBundleRec\\");
    CopyFileOrFail(RecorderBuilt(), shell + "recorder.exe");
    const std::string recorder = shell + "recorder.exe";
    BadInput::StageProgram(package, IniText(key));
    for (const BundleRow& row : rowsFor(recorder)) {
        SCOPED_TRACE(row.what);
        // The uninstall of the row before deleted Cache.
        CopyFileOrFail(SamplePackageFolder() + "SampleHelper.dll", package + "Cache\\undo.dll");
        DeleteFileA((shell + "recorder.log").c_str());
        DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + key);
        DeleteRegTree(HKEY_CURRENT_USER, kMarkers);
        // The hostile lines first; a well-formed command and a standard registration after them.
        WriteFileBytes(package + "Cache\\bundle.cfg", row.lines + "control.dll=" + recorder +
                                                          " control\r\nundo.dll=regsvr32.exe /s \"%s\"\r\n");

        const TimedRun install = RunTimed(Quote(package + "uninstall.exe") + " -install -nocopy -noregister",
                                          PressInTurn({}), 60000);
        ExpectEnded(install.run, "install");
        EXPECT_EQ(install.run.dialogs, std::vector<Dialog>{});
        EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kUninstallKeys + "\\" + key, "DisplayName"), "Bad Input Bar");
        EXPECT_TRUE(OwnedProgramsEnded());
        EXPECT_EQ(RecordedLines(shell), std::vector<std::string>{recorder + " control"});
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kMarkers, "undo.dll"), package + "Cache\\undo.dll");
        DeleteFileA((shell + "recorder.log").c_str());

        // The uninstall reads the same list, and undoes only the standard registration.
        const TimedRun uninstall = RunTimed(Quote(package + "uninstall.exe") + " -uninstall -prompt",
                                            Uninstaller(kFallback, IDYES), 60000);
        std::cout << "      bundle " << row.what << ": install " << install.milliseconds << " ms, uninstall "
                  << uninstall.milliseconds << " ms\n";
        ExpectEnded(uninstall.run, "uninstall");
        EXPECT_EQ(Seen(uninstall.run), Lines({Question(kPrompt)}));
        EXPECT_TRUE(WaitUntil("undo.dll unregistered", [&] { return !GetRegValue(HKEY_CURRENT_USER, kMarkers, "undo.dll"); }));
        EXPECT_TRUE(OwnedProgramsEnded());
        EXPECT_EQ(RecordedLines(shell), std::vector<std::string>{});
    }
}

TEST_F(BadInput, BundleListsThatAreMalformedOrHostile) {
    ExpectBundleListsHandled(*this, [](const std::string& recorder) {
        std::string directives;
        int count = 0;
        for (const char* directive : {"%d", "%n", "%x", "%p", "%08x", "%s %s %s %s %s %s", "%", "%-5s", "%.3s", "%*s",
                                      "%ls", "%S", "%1$s", "%c", "%u", "%e", "%lld", "%s%n", "%%%"})
            directives += "d" + std::to_string(++count) + ".dll=" + recorder + " " + directive + "\r\n";
        std::string binary = std::string("\x01\x02\x03\xff\xfe\xfd=\x80\x81\x82\r\n\0\0\0\r\nbin.dll=\xff\xfe%s\0%d\r\n", 33);
        for (int byte = 0; byte < 256; ++byte)
            if (byte != '%' && byte != '\r' && byte != '\n') binary += static_cast<char>(byte);
        binary += "\r\n";
        std::string manyLines;
        for (int k = 0; k < 10000; ++k)
            manyLines += "m" + std::to_string(100000 + k) + ".dll=" + (k % 2 ? "-" : recorder + " %d") + "\r\n";
        return std::vector<BundleRow>{
            {"a line of 1 MB without =", std::string(1024 * 1024, 'q') + "\r\n"},
            {"lines without =", recorder + " no-equals\r\njust words\r\n\r\n"},
            {"format directives", directives},
            {"binary bytes", binary},
            {"10,000 lines", manyLines},
        };
    });
}

// Commands of 1 MB: Windows refuses a command line of 32,768 characters or
// more, but Wine starts the program with the line cut to its length modulo
// 32,768, so without a check of its own the recorder would run with a stump
// of its arguments.
TEST_F(BadInput, BundleCommandsLongerThanACommandLineStartNothing) {
    ExpectBundleListsHandled(*this, [](const std::string& recorder) {
        const std::string mega(1024 * 1024, 'x');
        return std::vector<BundleRow>{
            {"a command line of 1 MB", "big.dll=" + recorder + " " + mega + "\r\n"},
            {"a name of 1 MB", mega + "=" + recorder + " %s\r\n"},
        };
    });
}

// ---- folder trees ----------------------------------------------------------------

const std::string kOutside = "C:\\users\\badin-outside\\";
const std::vector<std::string> kOutsideTree = {"empty\\", "full\\", "full\\precious.txt"};

// A tree to delete, and what must stay of it.
struct Tree {
    std::vector<std::string> left;     // entries that stay below the root; none: the root goes as well
    std::vector<std::string> mayStay;  // entries at the system's path limit, which may go or stay
    std::vector<std::string> links;    // links made in it (removed after the row)
    std::vector<UniqueFileHandle> held;
};

using TreeBuilder = std::function<Tree(const std::string& root)>;

const std::pair<const char*, TreeBuilder> kTrees[] = {
    {"a read-only file",
     [](const std::string& root) {
         WriteFileBytes(root + "a.txt", "a");
         WriteFileBytes(root + "sub\\b.txt", "b");
         WriteFileBytes(root + "keep\\ro.txt", "read-only");
         SetFileAttributesA((root + "keep\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
         return Tree{{"keep\\", "keep\\ro.txt"}, {}, {}, {}};
     }},
    {"a file in use",
     [](const std::string& root) {
         WriteFileBytes(root + "a.txt", "a");
         WriteFileBytes(root + "held\\inuse.dat", "in use");
         Tree tree{{"held\\", "held\\inuse.dat"}, {}, {}, {}};
         tree.held.emplace_back(CreateFileA((root + "held\\inuse.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
         EXPECT_TRUE(tree.held.back());
         return tree;
     }},
    {"a link to a folder outside",
     [](const std::string& root) {
         WriteFileBytes(root + "a.txt", "a");
         WriteFileBytes(root + "sub\\b.txt", "b");
         MakeFolderLink(root + "sub\\out", kOutside + "full");
         return Tree{{"sub\\", "sub\\out@"}, {}, {root + "sub\\out"}, {}};
     }},
    {"a link to an empty folder outside",
     [](const std::string& root) {
         WriteFileBytes(root + "a.txt", "a");
         MakeFolderLink(root + "gap", kOutside + "empty");
         return Tree{{"gap@"}, {}, {root + "gap"}, {}};
     }},
    {"paths at and beyond 260 characters",
     [](const std::string& root) {
         // A folder whose path, with its backslash, is 230 characters long.
         const std::string folder = std::string(229 - root.size(), 'L') + "\\";
         const std::string fits = folder + std::string(29, 'b');    // 259 characters: within every limit
         const std::string at = folder + std::string(30, 'c');      // 260: at the limit
         const std::string beyond = folder + std::string(70, 'd');  // 300
         const std::string deep = folder + std::string(40, 'e') + "\\";
         for (const std::string& file : {folder + "a.txt", fits, at, beyond, deep + "f.txt"})
             WriteFileLong(root + file, "long");
         return Tree{{folder, beyond, deep, deep + "f.txt"}, {at}, {}, {}};
     }},
    {"50 levels deep",
     [](const std::string& root) {
         std::string path;
         for (int level = 1; level <= 50; ++level) {
             path += std::string(1, char('A' + level / 10)) + char('0' + level % 10) + "\\";
             if (level % 10 == 0) WriteFileBytes(root + path + "f.txt", "deep");
         }
         return Tree{{}, {}, {}, {}};
     }},
};

// What is left below `root`, the entries that may go or stay left out; "gone" when the root itself is gone.
std::vector<std::string> LeftOf(const std::string& root, const std::vector<std::string>& mayStay) {
    if (!ExistsLong(root)) return {"gone"};
    std::vector<std::string> left = ListTreeLong(root);
    for (const std::string& entry : mayStay) left.erase(std::remove(left.begin(), left.end(), entry), left.end());
    return left;
}

class BadTrees : public BadInput {
public:
    void SetUp() override {
        BadInput::SetUp();
        RemoveTree(kOutside);
        WriteFileBytes(kOutside + "full\\precious.txt", "precious");
        MakeFolders(kOutside + "empty");
    }
    void TearDown() override {
        BadInput::TearDown();
        RemoveTree(kOutside);
    }
    // After a row: the outside untouched, then the row's links and tree removed.
    void Finish(const Tree& tree, const std::string& root) {
        EXPECT_EQ(ListTree(kOutside), kOutsideTree);
        for (const std::string& link : tree.links) RemoveLink(link);
        SetFileAttributesA((root + "keep\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveTreeLong(root);
    }
};

TEST_F(BadTrees, DeferredDeletionOfTreesThatResist) {
    const std::string root = kProgramFiles + "BadInTree\\";
    Own(root);
    Bystanders bystanders;
    bystanders.Plant(kProgramFiles + "BadInTreeKeep\\keep.txt");
    bystanders.Plant(kProgramFiles + "keep-BadInTree.txt");
    for (const auto& [what, build] : kTrees) {
        SCOPED_TRACE(what);
        RemoveTreeLong(root);
        Tree tree = build(root);
        const TimedRun timed = RunTimed(Quote(SetupProgramBuilt()) + " -df " + Quote(root) + " -prompt", PressInTurn({}), 60000);
        tree.held.clear();
        std::cout << "      -df " << what << ": " << timed.milliseconds << " ms\n";
        ExpectEnded(timed.run, "-df");
        EXPECT_EQ(timed.run.dialogs, std::vector<Dialog>{});
        EXPECT_EQ(LeftOf(root, tree.mayStay), tree.left.empty() ? std::vector<std::string>{"gone"} : tree.left);
        EXPECT_EQ(bystanders.Lost(), std::vector<std::string>{});
        Finish(tree, root);
    }
}

TEST_F(BadTrees, UninstallDeletesWhatItCanOfTheCache) {
    const std::string key = "BadInTreeC";
    Use(key);
    Bystanders bystanders;
    bystanders.Plant(kProgramFiles + "BadInTreeCKeep\\keep.txt");
    bystanders.Plant(kProgramFiles + "keep-BadInTreeC.txt");
    for (const auto& [what, build] : kTrees) {
        SCOPED_TRACE(what);
        const std::string folder = Installed(key, IniText(key));
        const std::string cache = folder + "Cache\\";
        DeleteFileA((cache + "logo.txt").c_str());
        bystanders.Plant(folder + "keep.txt");  // beside Cache
        Tree tree = build(cache);
        const TimedRun timed = RunTimed(Quote(folder + "uninstall.exe") + " -uninstall -prompt",
                                        Uninstaller(kFallback, IDYES), 90000);
        tree.held.clear();
        std::cout << "      Cache " << what << ": " << timed.milliseconds << " ms\n";
        ExpectEnded(timed.run, "uninstall");
        EXPECT_EQ(Seen(timed.run), Lines({Question(kPrompt)}));
        EXPECT_EQ(LeftOf(cache, tree.mayStay), tree.left.empty() ? std::vector<std::string>{"gone"} : tree.left);
        // Beside Cache everything waits for the next start.
        for (const char* file : {"SampleBar.dll", "toolbar.ini", "uninstall.exe"}) EXPECT_TRUE(FileExists(folder + file));
        EXPECT_EQ(bystanders.Lost(), std::vector<std::string>{});
        ForgetNextStart(key);
        Finish(tree, cache);
    }
}

// ---- HTTP servers ----------------------------------------------------------------

// The uninstall's two reports against servers that refuse, stall, answer
// garbage or never stop sending: the uninstall goes on to its end within a
// bound, and writes Done only when the fetch succeeded.
TEST_F(BadInput, ReportServersThatRefuseStallOrFloodNeverHoldTheUninstall) {
    const std::string key = "BadInHttp";
    Use(key);
    const std::string base = "Software\\" + key;
    const struct {
        const char* what;
        bool refused;  // nothing listens at the proxy's port
        HttpReply reply;
        long long boundMs;
        size_t requests;  // the POST and the GET, unless refused
        bool done;
    } rows[] = {
        {"refused", true, {}, 20000, 0, false},
        // A reply without a status line is an HTTP/0.9 reply to WinINet, status 200.
        {"garbage instead of a reply", false, {ReplyKind::Garbage, 0, std::string("\0\xff\x01 no HTTP here\r\n\r\n", 22)},
         20000, kUninstallReports, true},
        {"a body without end, 200", false, {ReplyKind::EndlessBody, 200, ""}, 30000, kUninstallReports, true},
        {"a body without end, 404", false, {ReplyKind::EndlessBody, 404, ""}, 30000, kUninstallReports, false},
        {"a 3 MB body, 200", false, {ReplyKind::Answer, 200, std::string(3 * 1024 * 1024, 'b')}, 30000, kUninstallReports,
         true},
        // The POST waits out the reports' budget, which leaves nothing for the
        // GET; the rest of the run takes seconds.
        {"no answer at all", false, {ReplyKind::NeverAnswer, 0, ""}, kReportsBudgetMs + 15000, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Forget(key);
        const std::string folder = Installed(key, IniText(key));
        SeedStatistics(base);
        SetRegString(HKEY_CURRENT_USER, base + "\\LogEvents\\Uninstall", "Url", "http://events.example.test/log?ev=u");
        HttpRecorder server;
        server.SetReply(row.reply);
        ProxyThrough proxy(row.refused ? ClosedLocalPort() : server.Port());

        const TimedRun timed = RunTimed(Quote(folder + "uninstall.exe") + " -uninstall -prompt -noregdel",
                                        Uninstaller(kFallback, IDYES), 120000);
        std::cout << "      reports, " << row.what << ": " << timed.milliseconds << " ms\n";
        ExpectEnded(timed.run, "uninstall");
        EXPECT_LT(timed.milliseconds, row.boundMs);
        EXPECT_EQ(Seen(timed.run), Lines({Question(kPrompt)}));
        EXPECT_FALSE(FolderExists(folder + "Cache"));  // the run went on to its end
        EXPECT_EQ(server.Requests().size(), row.requests);
        const auto done = GetRegString(HKEY_CURRENT_USER, base + "\\LogEvents\\Uninstall", "Done");
        EXPECT_EQ(done.has_value(), row.done);
        if (done) {
            EXPECT_TRUE(std::regex_match(*done, std::regex(R"(20\d{12})"))) << *done;
        }
        ForgetNextStart(key);
    }
}

// The forgotten-password delivery from the uninstall's password dialog, against
// a password server that refuses, answers garbage or never stops sending: the
// delivery says how it went within a bound, and the password dialog is back.
TEST_F(BadInput, PasswordServerThatRefusesOrFloodsNeverHoldsTheDelivery) {
    const std::string key = "BadInMail";
    Use(key);
    // The uninstall reads its password server only as the installed copy.
    const std::string package = Folder(InstallFolderOf(key));
    StageProgram(package, IniText(key) + "PasswordServer=http://passwords.example.test/deliver\r\n");
    SetRegString(HKEY_CURRENT_USER, "Software\\" + key + "\\Options", "SuperMail",
                 StoredValue("parent@mail.example.test", key));
    const Dialog sent = Box("Information!", "Your password has been sent!", Icon::None, {IDOK});
    const Dialog notSent = Box("Error!", "Error sending your password!", Icon::None, {IDOK});
    const struct {
        const char* what;
        bool refused;
        HttpReply reply;
        Dialog outcome;
    } rows[] = {
        {"refused", true, {}, notSent},
        {"garbage instead of a reply (HTTP/0.9, status 200)", false,
         {ReplyKind::Garbage, 0, std::string("\0\xff\x01 no HTTP here\r\n\r\n", 22)}, sent},
        {"a body without end, 200", false, {ReplyKind::EndlessBody, 200, ""}, sent},
        {"a 3 MB body, 404", false, {ReplyKind::Answer, 404, std::string(3 * 1024 * 1024, 'b')}, notSent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HttpRecorder server;
        server.SetReply(row.reply);
        ProxyThrough proxy(row.refused ? ClosedLocalPort() : server.Port());
        // Forgot Password?, OK to the delivery, OK to its outcome, then Cancel the password dialog.
        HWND passwordDialog = nullptr;
        const TimedRun timed = RunTimed(Quote(package + "uninstall.exe") + " -uninstall -prompt", [&](const Dialog& dialog) {
            if (dialog.caption == kPasswordCaption) {
                passwordDialog = dialog.window;
                return PressButton(dialog.window, kLblForgotId);
            }
            PressButton(dialog.window, IDOK);
            if (dialog.caption != kDeliveryCaption) {
                Sleep(300);
                PressButton(passwordDialog, IDCANCEL);
            }
        }, 60000);
        std::cout << "      delivery, " << row.what << ": " << timed.milliseconds << " ms\n";
        ExpectEnded(timed.run, "uninstall");
        EXPECT_LT(timed.milliseconds, 30000);
        EXPECT_EQ(Seen(timed.run), (std::vector<std::string>{"[" + kPasswordCaption + "]", "[" + kDeliveryCaption + "]",
                                                             row.outcome.ToString()}));
        EXPECT_EQ(server.Requests().size(), row.refused ? 0u : 1u);
    }
}

// The uninstall unregisters the FileList modules marked "register" from
// Cache: a name that leads out of Cache names someone else's module. Such a
// name is no plain name: the uninstall cannot start, and unregisters nothing.
TEST_F(BadInput, FileListNamesNeverLeadTheUninstallOutOfCache) {
    const std::string key = "BadInUnreg";
    Use(key);
    const std::string bystanderModule = kProgramFiles + "BadInUnregKeep\\BystanderHelper.dll";
    Bystanders bystanders;
    bystanders.Plant(kProgramFiles + "BadInUnregKeep\\keep.txt");
    CopyFileOrFail(SamplePackageFolder() + "SampleHelper.dll", bystanderModule);
    struct RemoveModule {
        std::string path;
        ~RemoveModule() { DeleteFileA(path.c_str()); }
    } removeModule{bystanderModule};
    const auto registerInProcess = [](const std::string& path) {
        UniqueModule module(LoadLibraryA(path.c_str()));
        ASSERT_TRUE(module) << path;
        auto entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
            reinterpret_cast<void*>(GetProcAddress(module.get(), "DllRegisterServer")));
        ASSERT_TRUE(entry);
        ASSERT_EQ(entry(), S_OK);
    };
    const std::string names[] = {
        "..\\..\\BadInUnregKeep\\BystanderHelper.dll",
        "../../BadInUnregKeep/BystanderHelper.dll",
        "..\\..\\..\\" + bystanderModule.substr(3),  // up to the drive's root and down again
        bystanderModule,
        "NUL",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string folder = Installed(
            key, IniText(key, "Bad Input Bar", std::string("CacheHelper.dll=register\r\n") + name + "=register\r\n"));
        CopyFileOrFail(SamplePackageFolder() + "SampleHelper.dll", folder + "Cache\\CacheHelper.dll");
        registerInProcess(folder + "Cache\\CacheHelper.dll");
        registerInProcess(bystanderModule);

        RunResult run = Uninstall(folder + "uninstall.exe", kFallback, IDYES);
        ExpectEnded(run, "uninstall");
        EXPECT_EQ(Seen(run), Lines({kCannotStartUninstall}, false));
        EXPECT_TRUE(FolderExists(folder + "Cache"));
        EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, kMarkers, "CacheHelper.dll"));
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kMarkers, "BystanderHelper.dll"), bystanderModule);
        EXPECT_EQ(bystanders.Lost(), std::vector<std::string>{});
        ForgetNextStart(key);
    }
}

// Only the key names that fit wholly into the 16,384 bytes of the key list
// are seen; a name cut by the end of that list is no name of the file.
TEST_F(BadInput, FileListOfTwentyThousandKeys) {
    const std::string key = "BadInMany";
    Use(key);
    const std::string package = Folder("C:\\tests\\BadInMany\\");
    std::vector<std::string> names;
    std::string fileList;
    for (int k = 0; k < 20000; ++k) {
        char name[16];
        wsprintfA(name, "f%05d.bin", k);  // ten characters
        names.push_back(name);
        fileList += std::string(name) + "=\r\n";
    }
    // Names of ten characters and their zero bytes: 1489 fit before the list's closing zero.
    size_t seen = 0;
    for (size_t used = 0; used + names[seen].size() + 1 <= 16384 - 1; used += names[seen].size() + 1) ++seen;
    ASSERT_EQ(seen, 1489u);
    // Files for more names than are seen: a name beyond the list would be copied too.
    for (size_t k = 0; k < seen + 20; ++k) WriteFileBytes(package + names[k], names[k]);
    StageProgram(package, IniText(key, "Bad Input Bar", fileList));

    const TimedRun timed = RunTimed(Quote(package + "uninstall.exe") + " -install -noregister", PressInTurn({}), 120000);
    std::cout << "      20,000 FileList keys: install " << timed.milliseconds << " ms\n";
    ExpectEnded(timed.run, "install");
    EXPECT_EQ(timed.run.dialogs, std::vector<Dialog>{});
    const std::vector<std::string> expected(names.begin(), names.begin() + seen);
    EXPECT_EQ(ListTree(InstallFolderOf(key) + "Cache"), expected);
}

}  // namespace

namespace {

// The name guard the uninstall applies to FileList names before it
// unregisters anything in Cache.
TEST(FileListNameGuard, OnlyNamesThatStayInTheirFolderPass) {
    const std::pair<const char*, bool> cases[] = {
        {"SampleHelper.dll", true},   {"sub\\helper.dll", true},    {".\\helper.dll", true},
        {".hidden.dll", true},        {"nul-helper.dll", true},     {"COM10.dll", true},
        {"", false},                  {"..\\x.dll", false},         {"../x.dll", false},
        {"sub\\..\\x.dll", false},    {"...\\x.dll", false},        {". .\\x.dll", false},
        {"..", false},                {".", false},                 {"sub\\", false},
        {"C:\\x.dll", false},         {"C:x.dll", false},           {"x.dll:stream", false},
        {"\\x.dll", false},           {"/x.dll", false},            {"\\\\server\\share\\x.dll", false},
        {"CON", false},               {"nul", false},               {"NUL.txt", false},
        {"com1", false},              {"LPT9.dll", false},          {"sub\\AUX", false},
        {"PRN .txt", false},          {"COM\xC2\xB9.dll", false},      // a superscript one is a digit to the system
    };
    for (const auto& [name, within] : cases) EXPECT_EQ(IsNameWithinFolder(name), within) << name;
}

}  // namespace
