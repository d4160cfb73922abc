// The uninstall procedure end to end: the sample package installed by the real
// uninstall.exe -install, then removed by the installed copy, with the password
// dialog, message boxes, HTTP reports, cookies and the browser all observed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <utility>

#include "class_id.h"
#include "stored_form.h"
#include "harness.h"
#include "log_reader.h"
#include "install_helpers.h"
#include "http_recorder.h"
#include "path_text.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kOptionsKey[] = "Software\\SampleBar\\Options";
const char kFixtureMarkers[] = "Software\\KestrovaFixture\\Registered";
const char kPassword[] = "Tr0ub4dor &3";

// The system clock in UTC as the uninstall stamps it: "20240305070409".
std::string UtcStampNow() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stamp[16];
    snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return stamp;
}
const char kHomeUrl[] = "http://www.example.test/";



// What a run showed, one line per window: message boxes in full, the password
// dialog by its caption.
std::vector<std::string> Seen(const RunResult& run) {
    std::vector<std::string> seen;
    for (const Dialog& dialog : run.dialogs)
        seen.push_back(dialog.caption == "Password Required" ? "[Password Required]" : dialog.ToString());
    return seen;
}

std::string BoxLine(const std::string& text, Icon icon, std::vector<int> buttons = {IDOK}) {
    return Box("Setup", text, icon, std::move(buttons)).ToString();
}

// How the robot answers the uninstall's windows.
struct Answers {
    std::string password = kPassword;
    bool cancelPassword = false;
    int confirmation = IDYES;
};

DialogHandler Answer(const Answers& answers) {
    return [answers](const Dialog& dialog) {
        if (dialog.caption == "Password Required") {
            if (answers.cancelPassword) return PressButton(dialog.window, IDCANCEL);
            SetFirstEditText(dialog.window, answers.password);
            return PressButton(dialog.window, IDOK);
        }
        bool question = std::find(dialog.buttons.begin(), dialog.buttons.end(), IDYES) != dialog.buttons.end();
        PressButton(dialog.window, question ? answers.confirmation : IDOK);
    };
}

class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        // The default browser and the shell's default action for addresses: the recorder.
        const std::string browserFolder =
            FreshFolder(std::string("uninstall-browser-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        recorder_ = browserFolder + "recorder.exe";
        browserLog_ = browserFolder + "recorder.log";
        CopyFileOrFail(BuildFolder() + "fixtures\\recorder.exe", recorder_);
        const std::string recorder = Quote(recorder_);
        // The install's default browser command, and the shell's handler of addresses.
        const std::pair<const char*, std::string> commands[] = {{"htmlfile\\shell\\open\\command", recorder + " -nohome"},
                                                                {"http\\shell\\open\\command", recorder + " \"%1\""}};
        for (const auto& [key, command] : commands) {
            savedBrowser_.emplace_back(key, GetRegValue(HKEY_CLASSES_ROOT, key, ""));
            SetRegString(HKEY_CLASSES_ROOT, key, "", command);
        }
        Install();
        StoreToolbarValues();
    }

    // What the toolbar keeps: the supervisor values and the reporting settings.
    static void StoreToolbarValues() {
        SetRegString(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperPass", StoredValue(kPassword, kModuleKey));
        SetRegString(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperHint", StoredValue("the usual one", kModuleKey));
        SeedStatistics(kBaseKey,
                       {.id = "u-17", .agent = "Firefox/3.6", .os = "Windows 7", .language = "en-US", .version = "3.1"});
        SetRegString(HKEY_CURRENT_USER, kBaseKey, "BarID", "bar-9");
        SetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Url",
                     "http://events.example.test/log?ev=uninstall&id=5");
        SetRegString(HKEY_CURRENT_USER, kBaseKey, "HomeUrl", kHomeUrl);
    }

    void TearDown() override {
        CleanUp();
        for (auto& [key, value] : savedBrowser_) {
            if (value)
                SetRegValue(HKEY_CLASSES_ROOT, key, "", value->type, value->data);
            else
                DeleteRegValue(HKEY_CLASSES_ROOT, key, "");
        }
    }

    static void CleanUp() {
        RemoveSamplePackageInstall();
    }

    // What a case of a table test runs against: the reports' server, and the
    // proxy through which the uninstall reaches it.
    struct CaseStart {
        HttpRecorder server;
        ProxyThrough proxy{server.Port()};
    };
    // The prologue of every case of a table test: a fresh install holding the
    // toolbar's values (SetUp made the first case's), its reports recorded.
    CaseStart StartCase(bool firstCase) {
        if (!firstCase) {
            CleanUp();
            Install();
            StoreToolbarValues();
        }
        return CaseStart{};
    }

    void Install() {
        const std::string package = FreshFolder("uninstall-package");
        for (const std::string& entry : ListTree(BuildFolder() + "fixtures\\package")) {
            if (entry.back() != '\\') CopyFileOrFail(BuildFolder() + "fixtures\\package\\" + entry, package + entry);
        }
        CopyFileOrFail(SetupProgramBuilt(), package + "uninstall.exe");
        RunResult run = RunProgram(Quote(package + "uninstall.exe") + " -install", PressInTurn({}), 60000);
        ASSERT_TRUE(run.started && !run.timedOut);
        ASSERT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        ASSERT_TRUE(FileExists(std::string(kInstallFolder) + "uninstall.exe"));
        ASSERT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
    }

    RunResult RunUninstall(const std::string& switches, const Answers& answers = {}) {
        return RunProgram(Quote(std::string(kInstallFolder) + "uninstall.exe") + " -uninstall" + switches,
                          Answer(answers), 90000);
    }

    // A job that ended at the main module's unregistration: what comes after
    // it is not done, and the entry stays, naming the program that can finish.
    static void ExpectEndedAtTheMainModule() {
        EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
        EXPECT_FALSE(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"));
        EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));
        EXPECT_TRUE(FolderExists(std::string(kInstallFolder) + "Cache"));
        EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    }

    // The next system start: Wine's boot carries out the pending deletions and
    // runs and removes the RunOnce entries.
    static void Restart() {
        RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000);
        ASSERT_TRUE(boot.started && !boot.timedOut);
    }

    std::string BrowserLog() const { return ReadFileBytes(browserLog_).value_or(""); }
    // The browser is started, not waited for: give it time to write its line.
    ::testing::AssertionResult BrowserOpened(const std::string& page) const {
        return WaitUntil("the browser to open " + page, [&] { return BrowserLog().find(page) != std::string::npos; });
    }

    std::string recorder_;
    std::string browserLog_;
    std::vector<std::pair<std::string, std::optional<RegValue>>> savedBrowser_;
};

TEST_F(Uninstall, RemovesEverythingAndLeavesTheFolderToTheNextStart) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    SetPersistentCookie(kHomeUrl, "samplebar_id", "42");
    SetPersistentCookie(kHomeUrl, "samplebar_visible", "1");
    SetPersistentCookie(kHomeUrl, "other", "stays");
    const std::string tempCopy = TempFolder() + "uninstall.exe";
    DeleteFileA(tempCopy.c_str());
    // The full entry in the list of installed programs, which goes as a whole.
    std::vector<std::string> entryValues = RegValueNames(HKEY_LOCAL_MACHINE, kUninstallEntry);
    std::sort(entryValues.begin(), entryValues.end());
    EXPECT_EQ(entryValues, (std::vector<std::string>{"DisplayIcon", "DisplayName", "DisplayVersion", "EstimatedSize",
                                                     "InstallLocation", "NoModify", "NoRepair", "Publisher",
                                                     "UninstallString"}));

    RunResult run = RunUninstall(" -prompt");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Seen(run), (std::vector<std::string>{
                             "[Password Required]",
                             BoxLine("Remove Sample Bar and its parental controls?", Icon::Question, {IDYES, IDNO})}));

    // Registrations undone.
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));          // main module, in process
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kScannerClassKey));
    EXPECT_FALSE(FileExists(CommonFilesFolder() + "scanner\\tivra.dll"));
    EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "SampleHelper.dll"));  // FileList "register"
    // The bundle's unregistration is started, not waited for.
    EXPECT_TRUE(WaitUntil("BundleHelper.dll unregistered", [] { return !GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "BundleHelper.dll"); }));
    EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "BundleHelper.dll"));

    // Registry entries.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));
    EXPECT_TRUE(GetRegString(HKEY_LOCAL_MACHINE, kOptionsKey, "SuperPass"));  // the toolbar's own, never touched
    // The folder goes at boot, by the system's own deletion: nothing for a
    // logon to run, no copy of the program left to run it.
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    EXPECT_FALSE(FileExists(tempCopy));
    std::vector<std::string> handed;
    for (const PendingFileOperation& operation : PendingFileOperationsIn(kInstallFolder)) {
        EXPECT_EQ(operation.target, "") << operation.source;  // deletions, nothing moved
        handed.push_back(operation.source);
    }
    // Every file, in the order the folder lists them, then the folder, which the system removes once empty.
    ASSERT_FALSE(handed.empty());
    std::sort(handed.begin(), handed.end() - 1);
    EXPECT_EQ(handed, (std::vector<std::string>{"\\??\\" + kInstallFolder + "SampleBar.dll",
                                                "\\??\\" + kInstallFolder + "gzip.exe",
                                                "\\??\\" + kInstallFolder + "toolbar.ini",
                                                "\\??\\" + kInstallFolder + "uninstall.exe",
                                                "\\??\\" + kInstallFolder.substr(0, kInstallFolder.size() - 1)}));

    // Files: Cache gone now, the rest waits for the next start.
    EXPECT_EQ(ListTree(kInstallFolder),
              (std::vector<std::string>{"SampleBar.dll", "gzip.exe", "toolbar.ini", "uninstall.exe"}));

    // Reports.
    ASSERT_TRUE(server.WaitForRequests(kUninstallReports, 5000));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), kUninstallReports);
    const HttpRequest& post = requests[0];
    EXPECT_EQ(post.requestLine.substr(0, post.requestLine.find(' ', 5) + 1),
              "POST http://stats.example.test:80/stat/event.php ");
    EXPECT_EQ(post.Header("User-Agent"), "PostSampleBar");
    EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(std::regex_match(post.body, std::regex(R"(userFile=0\^u-17\^bar-9\^20\d{6}\^Firefox/3\.6 Windows 7\^en-US\^3\.1\^SampleBar\^_~2\^\d{6}\^1\^_~~)")))
        << post.body;
    const HttpRequest& get = requests[1];
    EXPECT_EQ(get.requestLine.substr(0, get.requestLine.find(' ', 4) + 1),
              "GET http://events.example.test:80/log?ev=uninstall&id=5 ");
    EXPECT_EQ(get.Header("User-Agent"), "Tormell");

    // Cookies, as another process sees them.
    EXPECT_FALSE(CookieVisible(kHomeUrl, "samplebar_id"));
    EXPECT_FALSE(CookieVisible(kHomeUrl, "samplebar_visible"));
    EXPECT_TRUE(CookieVisible(kHomeUrl, "other"));

    // The farewell page, through the shell's default action for addresses.
    EXPECT_TRUE(BrowserOpened("http://www.example.test/goodbye.html")) << BrowserLog();
}

}  // namespace

namespace {

// What an uninstall that ended early must have left: the install as it was.
void ExpectStillInstalled() {
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey));
    EXPECT_TRUE(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"));
    EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "SampleHelper.dll"));
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    EXPECT_TRUE(FolderExists(std::string(kInstallFolder) + "Cache"));
}

// The wrong password's message is logged, as every message is; the entry never is.
TEST_F(Uninstall, AWrongOrCancelledPasswordChangesNothing) {
    const char kWrongText[] = "The password you have entered is incorrect.  Please try again.";
    const std::string wrong = Box("Wrong password", kWrongText, Icon::None, {IDOK}).ToString();
    const std::string ini = std::string(kInstallFolder) + "toolbar.ini";
    const std::string logFile = std::string(kInstallFolder) + "uninstall.log";
    WritePrivateProfileStringA("Settings", "LogFile", logFile.c_str(), ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    const struct {
        const char* name;
        Answers answers;
        std::vector<std::string> seen;
    } cases[] = {
        {"wrong", {"not-the-password-42"}, {"[Password Required]", wrong}},
        {"case", {"tr0ub4dor &3"}, {"[Password Required]", wrong}},
        {"trailing blank", {std::string(kPassword) + " "}, {"[Password Required]", wrong}},
        {"empty", {""}, {"[Password Required]"}},
        {"cancel", {kPassword, true}, {"[Password Required]"}},
    };
    for (const auto& c : cases) {
        DeleteFileA(logFile.c_str());
        RunResult run = RunUninstall(" -prompt", c.answers);
        ASSERT_FALSE(run.timedOut) << c.name;
        EXPECT_EQ(Seen(run), c.seen) << c.name;
        ExpectStillInstalled();
        EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "BundleHelper.dll")) << c.name;
        const std::vector<LogLine> lines = ReadLog(logFile);
        if (c.seen.size() == 2) ExpectInOrder(lines, {{"-uninstall", "message", kWrongText, "shown"}});
        if (!c.answers.password.empty()) {
            EXPECT_EQ(ReadFileBytes(logFile).value_or("").find(c.answers.password), std::string::npos) << c.name;
        }
    }
}

// The question comes before every change, the bundle's unregistration too:
// answered No, the toolbar stays whole.
TEST_F(Uninstall, AnsweringNoChangesNothing) {
    RunResult run = RunUninstall(" -prompt", Answers{kPassword, false, IDNO});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(Seen(run).size(), 2u);
    ExpectStillInstalled();
    EXPECT_TRUE(OwnedProgramsEnded());
    EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "BundleHelper.dll"));
}

TEST_F(Uninstall, AnAddressAsPromptIsOpenedInsteadOfUninstalling) {
    const std::string ini = std::string(kInstallFolder) + "toolbar.ini";
    WritePrivateProfileStringA("Main", "UninstallPrompt", "http://www.example.test/keep-me.html", ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    RunResult run = RunUninstall(" -prompt");
    EXPECT_EQ(Seen(run), std::vector<std::string>{"[Password Required]"});
    ExpectStillInstalled();
    EXPECT_TRUE(BrowserOpened("http://www.example.test/keep-me.html")) << BrowserLog();
    EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "BundleHelper.dll"));

    // The same letters in capitals are a question.
    WritePrivateProfileStringA("Main", "UninstallPrompt", "HTTP://www.example.test/", ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    run = RunUninstall(" -prompt", Answers{kPassword, false, IDNO});
    EXPECT_EQ(Seen(run), (std::vector<std::string>{"[Password Required]",
                                                   BoxLine("HTTP://www.example.test/", Icon::Question, {IDYES, IDNO})}));
}

// The main module refuses to unregister: with -prompt that is a message,
// without it silence; the log has the message either way, saying which.
TEST_F(Uninstall, WithoutPromptNothingIsAskedOrShown) {
    const std::string ini = std::string(kInstallFolder) + "toolbar.ini";
    const std::string logFile = std::string(kInstallFolder) + "uninstall.log";
    WritePrivateProfileStringA("Fixture", "Unregister", "fail", ini.c_str());
    WritePrivateProfileStringA("Settings", "LogFile", logFile.c_str(), ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    RunResult run = RunUninstall("");
    EXPECT_EQ(Seen(run), std::vector<std::string>{"[Password Required]"});
    ExpectEndedAtTheMainModule();
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));  // still registered
    ExpectInOrder(ReadLog(logFile),
                  {{"-uninstall", "message", "Cannot unregister SampleBar.dll", "not shown: no -prompt"}});
}

TEST_F(Uninstall, AMainModuleThatCannotBeUnregisteredIsReportedWithPrompt) {
    const std::string ini = std::string(kInstallFolder) + "toolbar.ini";
    const std::string logFile = std::string(kInstallFolder) + "uninstall.log";
    WritePrivateProfileStringA("Fixture", "Unregister", "sfalse", ini.c_str());
    WritePrivateProfileStringA("Settings", "LogFile", logFile.c_str(), ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    RunResult run = RunUninstall(" -prompt");
    EXPECT_EQ(Seen(run), (std::vector<std::string>{
                             "[Password Required]",
                             BoxLine("Remove Sample Bar and its parental controls?", Icon::Question, {IDYES, IDNO}),
                             BoxLine("Cannot unregister SampleBar.dll", Icon::Warning)}));
    ExpectEndedAtTheMainModule();
    ExpectInOrder(ReadLog(logFile), {{"-uninstall", "message", "Cannot unregister SampleBar.dll", "shown"}});
}

TEST_F(Uninstall, AFailedTemporaryCopyLeavesTheFolderToTheSystemsOwnDeletionAtTheNextStart) {
    // A folder of the program's name in the temporary folder makes the copy fail.
    const std::string blocker = TempFolder() + "uninstall.exe";
    DeleteFileA(blocker.c_str());
    MakeFolders(blocker);
    RunResult run = RunUninstall(" -prompt");
    RemoveTree(blocker);
    EXPECT_EQ(Seen(run), (std::vector<std::string>{
                             "[Password Required]",
                             BoxLine("Remove Sample Bar and its parental controls?", Icon::Question, {IDYES, IDNO})}));
    // No copy to run: the system is asked to delete the folder's entries itself.
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_TRUE(FileExists(std::string(kInstallFolder) + "uninstall.exe"));
    Restart();
    EXPECT_FALSE(FolderExists(kInstallFolder));
}

// The message that tells what the uninstall could not finish while a
// registration stays active, asking for a rerun.
std::string Unfinished(const std::vector<std::string>& items) {
    std::string text = "The uninstall could not finish these steps:";
    for (const std::string& item : items) text += "\r\n- " + item;
    return BoxLine(text + "\r\nRun the uninstall again from the list of installed programs to finish it.",
                   Icon::Warning);
}

// The message that tells what was left although nothing stays active.
std::string Leftovers(const std::vector<std::string>& items) {
    std::string text = "The toolbar is removed; these steps could not be done:";
    for (const std::string& item : items) text += "\r\n- " + item;
    return BoxLine(text + "\r\nNothing of the toolbar is active any more: running the uninstall again is not needed.",
                   Icon::Warning);
}

TEST_F(Uninstall, OnlyARegistrationThatStaysActiveKeepsTheEntryForARerun) {
    const std::vector<std::string> asked = {
        "[Password Required]", BoxLine("Remove Sample Bar and its parental controls?", Icon::Question, {IDYES, IDNO})};
    using InTheWay = std::vector<std::shared_ptr<void>>;
    const auto refusing = [](std::vector<std::pair<HKEY, std::string>> keys) {
        return [keys] {
            InTheWay made;
            for (const auto& [root, key] : keys) made.push_back(std::make_shared<WriteRefusingKey>(root, key));
            return made;
        };
    };
    const std::string eventKey = std::string(kBaseKey) + "\\LogEvents\\Uninstall";
    const auto with = [&asked](const std::string& box) {
        std::vector<std::string> seen = asked;
        seen.push_back(box);
        return seen;
    };
    // Each case puts something in the way (Wine honours a key's security
    // descriptor; the fixture modules fail on request) and says what is told
    // and whether the entry stays for a rerun.
    const struct {
        const char* what;
        std::function<InTheWay()> inTheWay;
        std::vector<std::string> seen;
        bool scannerStaysRegistered;
        bool deferredByRunOnce;  // else the system deletes the folder's entries itself at boot
    } cases[] = {
        // The entry is ours, a subkey someone put into it included.
        {"uninstall entry holding a subkey",
         [] {
             SetRegString(HKEY_LOCAL_MACHINE, std::string(kUninstallEntry) + "\\Extra", "", "someone else's");
             return InTheWay();
         },
         asked, false, false},
        {"RunOnce refusing writes", refusing({{HKEY_LOCAL_MACHINE, kRunOnceKey}}), asked, false, false},
        // The system's own deletion refused: the -df job that RunOnce starts takes the folder.
        {"the system's pending operations refusing writes", refusing({{HKEY_LOCAL_MACHINE, kSessionManagerKey}}), asked,
         false, true},
        {"user's key and its event key refusing writes",
         refusing({{HKEY_CURRENT_USER, kBaseKey}, {HKEY_CURRENT_USER, eventKey}}),
         with(Leftovers({std::string("the deletion of the settings under HKEY_CURRENT_USER\\") + kBaseKey})), false,
         false},
        {"scanner marker refusing writes", refusing({{HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey}}),
         with(Leftovers({std::string("the deletion of the scanner marker HKEY_CLASSES_ROOT\\tivra\\") + kModuleKey})),
         false, false},
        // Only this one keeps the toolbar active: the entry stays for a rerun.
        {"scanner refusing its unregistration",
         [] {
             SetEnvironmentVariableA("KESTROVA_FIXTURE_FAIL", "tivra.dll");
             return InTheWay{std::shared_ptr<void>(nullptr, [](void*) {
                 SetEnvironmentVariableA("KESTROVA_FIXTURE_FAIL", nullptr);
             })};
         },
         with(Unfinished({"the unregistration of tivra.dll"})), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseStart start = StartCase(&c == &cases[0]);
        RunResult run;
        {
            InTheWay inTheWay = c.inTheWay();
            run = RunUninstall(" -prompt");
        }
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(Seen(run), c.seen);
        // Every other module is unregistered and the reports are sent, whatever was in the way.
        EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
        EXPECT_EQ(RegKeyExists(HKEY_CLASSES_ROOT, kScannerClassKey), c.scannerStaysRegistered);
        EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "SampleHelper.dll"));
        EXPECT_TRUE(start.server.WaitForRequests(kUninstallReports, 5000));
        EXPECT_TRUE(FileExists(std::string(kInstallFolder) + "uninstall.exe"));
        EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry), c.scannerStaysRegistered);
        if (!c.scannerStaysRegistered) {
            // Removed: only the folder is left, for the next start.
            EXPECT_EQ(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey).has_value(), c.deferredByRunOnce);
            EXPECT_NE(PendingFileOperationsIn(kInstallFolder).empty(), !c.deferredByRunOnce);
            Restart();
            EXPECT_FALSE(FolderExists(kInstallFolder));
            continue;
        }
        // Once nothing is in the way, the entry's command finishes the job.
        EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
        EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));  // a rerun reads it
        const std::string command = *GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
        run = RunProgram(command, Answer({}), 90000);
        EXPECT_EQ(Seen(run), asked);
        EXPECT_FALSE(PendingFileOperationsIn(kInstallFolder).empty());
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));
        EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kScannerClassKey));
        EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey));
        EXPECT_FALSE(FolderExists(std::string(kInstallFolder) + "Cache"));
    }
}

// Situations a parent meets, each of which once kept the toolbar in the list
// for good: one uninstall removes it from the list, and the next start
// removes everything else.
TEST_F(Uninstall, OneRunRemovesTheToolbarFromTheListWhateverItsSilentStepsMeet) {
    const std::string scanner = CommonFilesFolder() + "scanner\\tivra.dll";
    const std::vector<std::string> asked = {
        "[Password Required]", BoxLine("Remove Sample Bar and its parental controls?", Icon::Question, {IDYES, IDNO})};
    const auto with = [&asked](const std::string& box) {
        std::vector<std::string> seen = asked;
        seen.push_back(box);
        return seen;
    };
    // What a case holds while the uninstall runs: a browser's hold on a file.
    using Held = std::optional<UniqueFileHandle>;
    const struct {
        const char* what;
        std::function<Held()> arrange;
        std::vector<std::string> seen;
    } cases[] = {
        {"a home address without a scheme, whose cookies the cookie store refuses",
         [] {
             SetRegString(HKEY_CURRENT_USER, kBaseKey, "HomeUrl", "www.example.test");
             return Held();
         },
         with(Leftovers({"the expiry of the cookie samplebar_id", "the expiry of the cookie samplebar_visible"}))},
        // Opened as a browser that loaded it holds it: no one may delete it meanwhile.
        {"a browser holding the scanner module",
         [&scanner] {
             return Held(UniqueFileHandle(CreateFileA(scanner.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
         },
         asked},
        {"a main module whose file security software took away",
         [] {
             EXPECT_TRUE(DeleteFileA((std::string(kInstallFolder) + "SampleBar.dll").c_str()));
             return Held();
         },
         with(Leftovers({"the unregistration of the main module SampleBar.dll, whose file is gone"}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseStart start = StartCase(&c == &cases[0]);
        RunResult run;
        {
            Held held = c.arrange();
            if (held) {
                ASSERT_TRUE(*held) << "cannot hold " << scanner;
            }
            run = RunUninstall(" -prompt");
            if (held) {
                EXPECT_TRUE(FileExists(scanner));  // in use: it goes at the next start
            }
        }
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(Seen(run), c.seen);
        // Gone from the list after one run; nothing asks for another.
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
        EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey));
        EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kScannerClassKey));
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));
        EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kFixtureMarkers, "SampleHelper.dll"));
        EXPECT_FALSE(PendingFileOperationsIn(kInstallFolder).empty());
        Restart();
        EXPECT_FALSE(FolderExists(kInstallFolder));
        EXPECT_FALSE(FileExists(scanner));
    }
}

TEST_F(Uninstall, NoRegDelKeepsTheUserKeyAndNoPageStillOpensUnpage) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "unpage", "http://www.example.test/user-farewell.html");
    const std::string before = UtcStampNow();
    RunResult run = RunUninstall(" -noregdel -nopage");
    const std::string after = UtcStampNow();
    EXPECT_EQ(Seen(run), std::vector<std::string>{"[Password Required]"});
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kBaseKey));
    EXPECT_FALSE(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"));
    // Date and time of one moment of the run: a date read before midnight
    // with a time read after it would lie before the run.
    auto done = GetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Done");
    ASSERT_TRUE(done);
    EXPECT_TRUE(std::regex_match(*done, std::regex(R"(20\d{12})"))) << *done;
    EXPECT_LE(before, *done);
    EXPECT_LE(*done, after);
    EXPECT_TRUE(BrowserOpened("user-farewell.html")) << BrowserLog();
    EXPECT_EQ(BrowserLog().find("goodbye.html"), std::string::npos) << BrowserLog();
}

TEST_F(Uninstall, AFailedEventFetchLeavesDoneUnwritten) {
    HttpRecorder server;
    server.SetReply({ReplyKind::Answer, 404, "missing"});
    ProxyThrough proxy(server.Port());
    RunResult run = RunUninstall(" -noregdel");
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(GetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Done"));
}

TEST_F(Uninstall, ABareFarewellPageIsOpenedFromTheInstallFolder) {
    WriteFileBytes(std::string(kInstallFolder) + "Cache\\bye.html", "<p>bye</p>");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "unpage", "bye.html");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "IE", recorder_);
    RunResult run = RunUninstall("");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(ReadFileBytes(std::string(kInstallFolder) + "bye.html"), "<p>bye</p>");  // outlives Cache
    EXPECT_FALSE(FolderExists(std::string(kInstallFolder) + "Cache"));
    EXPECT_TRUE(BrowserOpened(std::string(kInstallFolder) + "bye.html")) << BrowserLog();
}

TEST_F(Uninstall, WithoutToolbarIniItSaysItCannotStartOnlyWithPrompt) {
    const std::string lonely = FreshFolder("uninstall-lonely");
    CopyFileOrFail(SetupProgramBuilt(), lonely + "uninstall.exe");
    RunResult quiet = RunProgram(Quote(lonely + "uninstall.exe") + " -uninstall", PressInTurn({}));
    EXPECT_TRUE(quiet.dialogs.empty());
    RunResult told = RunProgram(Quote(lonely + "uninstall.exe") + " -uninstall -prompt", PressInTurn({IDOK}));
    EXPECT_EQ(Seen(told), std::vector<std::string>{BoxLine("Cannot start uninstallation process!", Icon::Warning)});
    ExpectStillInstalled();
}

}  // namespace
