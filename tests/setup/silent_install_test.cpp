// uninstall.exe -install -silent, the unattended install for administrators,
// under Wine with the real registry and regsvr32.exe: no window of any kind,
// the questions answered as the person who started it would, the warnings in
// the log and in the exit code, -log in place of [Settings] LogFile, and the
// uninstall, which has no silent form.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "class_id.h"
#include "harness.h"
#include "install_helpers.h"
#include "log_reader.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kLogFolder[] = "C:\\kestrova-silent-logs\\";
const char kMarkers[] = "Software\\KestrovaFixture\\Registered";
const char kInstallPrompt[] = "Install the Sample Bar?";
const char kAlreadyPrompt[] = "Sample Bar is installed already. Install again?";
const char kNotShown[] = "not shown: silent install";

void SetIni(const std::string& package, const char* section, const char* key, const char* value) {
    const std::string ini = package + "toolbar.ini";
    WritePrivateProfileStringA(section, key, value, ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}

// A message box's text as its log line shows it: line breaks become blanks.
std::string AsLogged(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Everything an install leaves that the tests compare: the install folder's
// files, and every value of the keys it writes, with type and bytes.
std::vector<std::string> Footprint() {
    std::vector<std::string> left;
    for (const std::string& file : ListTree(kInstallFolder)) left.push_back("file " + file);
    const std::pair<HKEY, std::string> keys[] = {
        {HKEY_CURRENT_USER, kBaseKey},
        {HKEY_LOCAL_MACHINE, kUninstallEntry},
        {HKEY_CLASSES_ROOT, kToolbarClassKey},
        {HKEY_CLASSES_ROOT, kToolbarClassKey + "\\InprocServer32"},
        {HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey},
        {HKEY_CURRENT_USER, kMarkers},
    };
    for (const auto& [root, key] : keys)
        for (const std::string& name : RegValueNames(root, key)) {
            const auto value = GetRegValue(root, key, name);
            std::string data = value->data;
            for (char& c : data)
                if (c == '\0') c = '|';
            left.push_back(key + "\\" + name + " type " + std::to_string(value->type) + " = " + data);
        }
    left.push_back("RunOnce " + GetRegString(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey).value_or("-"));
    return left;
}

class SilentInstall : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        browser_ = StageRecorder("silent-browser");
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "",
                     Quote(browser_ + "recorder.exe") + " -nohome");
        SetRegString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", Quote(browser_ + "recorder.exe") + " \"%1\"");
        FreshPackage();
    }

    void TearDown() override {
        CleanUp();
        RemoveTree("C:\\tests\\silent-browser");
        RemoveTree("C:\\tests\\silent-package");
    }

    static void CleanUp() {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
        RemoveTree(kLogFolder);
        MakeFolders(kLogFolder);
    }

    void FreshPackage() { package_ = StagePackage("silent-package"); }

    // Runs the package's uninstall.exe with `arguments`; every window it shows
    // is recorded and cancelled. Waits for the programs it started on their own.
    RunResult Run(const std::string& arguments, DialogHandler handler = PressInTurn({})) {
        RunResult run = RunProgram(Quote(package_ + "uninstall.exe") + " " + arguments, handler, 60000);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_TRUE(OwnedProgramsEnded());
        return run;
    }

    bool PageOpened() const { return !RecordedLines(browser_).empty(); }

    std::string package_;
    std::string browser_;
    SavedRegistryValue savedBrowser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    SavedRegistryValue savedShell_{HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""};
};

// Over an install that is there already (so that AlreadyPrompt applies), a
// silent install and an interactive one answered Yes twice leave the same
// footprint; the silent one shows nothing, opens no page and ends with 0.
// A switch spelled otherwise ("-Silent", "/silent") is no -silent.
TEST_F(SilentInstall, AnswersBothQuestionsAndLeavesTheFootprintOfAnInstallAnsweredYes) {
    const std::string logFile = std::string(kLogFolder) + "silent.log";
    const Dialog installQuestion = Box("Setup", kInstallPrompt, Icon::Question, {IDYES, IDNO});
    const Dialog alreadyQuestion = Box("Setup", kAlreadyPrompt, Icon::Question, {IDYES, IDNO});
    const struct {
        const char* what;
        std::string arguments;
        bool silent;
    } runs[] = {
        {"interactive, answered Yes", "-install", false},
        {"silent", "-install -silent -log " + Quote(logFile), true},
        {"silent after -log", "-install -log " + Quote(logFile) + " -silent", true},
        // Switches are compared exactly, as every other switch is.
        {"-Silent is not -silent", "-install -Silent", false},
        {"/silent is not -silent", "-install /silent", false},
    };
    std::optional<std::vector<std::string>> answeredYes;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        CleanUp();
        FreshPackage();
        SetIni(package_, "Main", "InstallPrompt", kInstallPrompt);
        SetIni(package_, "Main", "AlreadyPrompt", kAlreadyPrompt);
        // An earlier install of the same version: its class key and InsVer.
        SetRegString(HKEY_CLASSES_ROOT, kToolbarClassKey, "", "earlier install");
        SetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer", "3");
        DeleteFileA((browser_ + "recorder.log").c_str());

        const RunResult result = Run(run.arguments, PressInTurn({IDYES, IDYES}));
        const std::vector<Dialog> asked = {installQuestion, alreadyQuestion};
        EXPECT_EQ(result.dialogs, run.silent ? std::vector<Dialog>() : asked);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(PageOpened(), !run.silent);
        const std::vector<std::string> left = Footprint();
        if (!answeredYes) {
            answeredYes = left;
            // The comparison is worth something only over a whole install.
            for (const std::string& part : {std::string("file SampleBar.dll"), std::string("file Cache\\tivra.dll")})
                EXPECT_NE(std::find(left.begin(), left.end(), part), left.end()) << part;
            EXPECT_TRUE(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"));
            EXPECT_EQ(GetRegString(HKEY_CLASSES_ROOT, kToolbarClassKey, ""), "Sample Bar");
            continue;
        }
        EXPECT_EQ(left, *answeredYes);
        if (!run.silent) continue;
        ExpectInOrder(ReadLog(logFile), {
            {"-install", "question", "InstallPrompt", "answered Yes without asking: silent install"},
            {"-install", "question", "AlreadyPrompt", "answered Yes without asking: silent install"},
            {"-install", "register main module", kInstallFolder + "SampleBar.dll", "ok"},
            {"-install", "page", "http://www.example.test", "not opened: silent install"},
            {"-install", "exit code", "0", "installed"},
            {"-install", "end", "", "job over"},
        });
        DeleteFileA(logFile.c_str());
    }
}

// Each way an install can fall short, made to happen for real: the silent
// install shows no window, ends with the outcome's code, and its log names the
// cause, then the warning it did not show, then the code.
TEST_F(SilentInstall, EachShortfallEndsWithItsOwnCodeAndItsCauseInTheLog) {
    const std::string logFile = std::string(kLogFolder) + "silent.log";
    const std::string blocker = std::string(kLogFolder) + "a-file";
    const std::string cache = kInstallFolder + "Cache\\";
    const std::string unfinishedEntry = AsLogged(
        "Setup could not finish these steps:\r\n- the toolbar's entry in the list of installed programs\r\n"
        "The toolbar is not installed: without that entry it could not be removed.");
    const std::pair<HKEY, std::string> refusedEntry{HKEY_LOCAL_MACHINE, kUninstallEntry};
    const struct {
        const char* what;
        std::function<void(const std::string& package)> arrange;
        std::optional<std::pair<HKEY, std::string>> refusedKey;
        DWORD exitCode;
        std::vector<Expected> logged;
    } cases[] = {
        {"no toolbar.ini", [](const std::string& package) { DeleteFileA((package + "toolbar.ini").c_str()); },
         {}, 10,
         {{"-install", "start", "", "failed: the package cannot be read"},
          {"-install", "message", "Cannot start installation process!", kNotShown},
          {"-install", "exit code", "10", "the package could not be read"}}},
        {"no module key", [](const std::string& package) { SetIni(package, "Main", "ModuleKey", nullptr); }, {}, 10,
         {{"-install", "start", "", ""},
          {"-install", "message", "Cannot start installation process!", kNotShown},
          {"-install", "exit code", "10", "the package could not be read"}}},
        {"Program Files lies below a file",
         [&](const std::string&) {
             WriteFileBytes(blocker, "in the way");
             SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", blocker);
         },
         {}, 11,
         {{"-install", "install folder", "create " + blocker + "\\SampleBar\\",
           SystemFailure(ERROR_ALREADY_EXISTS, "183")},
          {"-install", "message", "Can not create the folder " + blocker + "\\SampleBar\\", kNotShown},
          {"-install", "exit code", "11", "the install folder could not be made"}}},
        {"a FileList file is missing",
         [](const std::string& package) { SetIni(package, "FileList", "missing.dll", ""); }, {}, 12,
         {{"-install", "copy", "C:\\tests\\silent-package\\missing.dll to " + cache + "missing.dll",
           SystemFailure(ERROR_FILE_NOT_FOUND, "2")},
          {"-install", "message", "Cannot copy  to " + cache + "missing.dll", kNotShown},
          {"-install", "exit code", "12", "a file could not be copied"}}},
        {"the main module refuses its registration",
         [](const std::string& package) { SetIni(package, "Fixture", "Register", "fail"); }, {}, 13,
         {{"-install", "register main module", kInstallFolder + "SampleBar.dll",
           SystemFailure(static_cast<DWORD>(E_FAIL), "0x80004005")},
          {"-install", "message", "Cannot register SampleBar.dll", kNotShown},
          {"-install", "exit code", "13", "the main module's registration failed"}}},
        {"the uninstall entry's key refuses writes", [](const std::string&) {}, refusedEntry, 14,
         {{"-install", "uninstall entry", std::string("write HKLM\\") + kUninstallEntry, ""},
          {"-install", "message", unfinishedEntry, kNotShown},
          {"-install", "exit code", "14", "steps are left to finish"}}},
        // Without its entry nothing is registered: a registration that would
        // fail (code 13, the graver) is never tried.
        {"a refused uninstall entry before a registration that would fail",
         [](const std::string& package) { SetIni(package, "Fixture", "Register", "fail"); }, refusedEntry, 14,
         {{"-install", "message", unfinishedEntry, kNotShown},
          {"-install", "exit code", "14", "steps are left to finish"}}},
        // A scanner registered without its marker would never be unregistered:
        // its registration is undone, and the toolbar works without it.
        {"the scanner marker's key refuses writes", [](const std::string&) {},
         std::pair<HKEY, std::string>{HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey}, 0,
         {{"-install", "scanner marker", std::string("write HKCR\\tivra\\") + kModuleKey, ""},
          {"-install", "scanner module",
           "without its marker: regsvr32 -s -u " + CommonFilesFolder() + "scanner\\tivra.dll", "exit code 0"},
          {"-install", "exit code", "0", "installed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SavedRegistryValue savedProgramFiles(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir");
        CleanUp();
        FreshPackage();
        c.arrange(package_);
        RunResult run;
        {
            std::optional<WriteRefusingKey> refusing;
            if (c.refusedKey) refusing.emplace(c.refusedKey->first, c.refusedKey->second);
            run = Run("-install -silent -log " + Quote(logFile));
        }
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(PageOpened());
        ExpectInOrder(ReadLog(logFile), c.logged);
    }
}

// A copy that the install goes on after counts as a file not copied: the
// install is otherwise whole, and the code still says what is missing.
TEST_F(SilentInstall, AToolbarIniThatCannotBeReplacedGivesTheCodeOfAFileNotCopied) {
    const std::string logFile = std::string(kLogFolder) + "silent.log";
    CopyFileOrFail(package_ + "toolbar.ini", kInstallFolder + "toolbar.ini");
    RunResult run;
    {
        // Open elsewhere without sharing writes: it cannot be replaced.
        const UniqueFileHandle held(CreateFileA((kInstallFolder + "toolbar.ini").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        run = Run("-install -silent -log " + Quote(logFile));
    }
    EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
    EXPECT_EQ(run.exitCode, 12u);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"), "3");  // the rest went on
    EXPECT_TRUE(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"));
    ExpectInOrder(ReadLog(logFile), {{"-install", "message", "Cannot copy toolbar.ini", kNotShown},
                                     {"-install", "register main module", "", "ok"},
                                     {"-install", "exit code", "12", "a file could not be copied"}});
}

// An argument that names no switch of the install is logged and passed over:
// the install goes on as without it.
TEST_F(SilentInstall, AnUnknownSwitchIsLoggedAndPassedOver) {
    const std::string logFile = std::string(kLogFolder) + "unknown.log";
    const RunResult run = Run("-install -silent -Silent /nocopy -prompt -log " + Quote(logFile));
    EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(ListTree(kInstallFolder), kInstalledFiles);
    const char kPassedOver[] = "unknown to this job: passed over";
    ExpectInOrder(ReadLog(logFile), {{"-install", "start", "", ""},
                                     {"-install", "switch", "-Silent", kPassedOver},
                                     {"-install", "switch", "/nocopy", kPassedOver},
                                     {"-install", "switch", "-prompt", kPassedOver},
                                     {"-install", "exit code", "0", "installed"}});
}

// -log names the log of the run in place of [Settings] LogFile, resolved as
// that setting is; one that cannot be written changes nothing else. Without
// -silent, -log works as well and the exit code stays 0.
TEST_F(SilentInstall, TheLogOnTheCommandLineWinsAndOneThatCannotBeWrittenChangesNothingElse) {
    const std::string settingLog = std::string(kLogFolder) + "setting.log";
    const std::string commandLog = std::string(kLogFolder) + "command.log";
    const struct {
        const char* what;
        std::string arguments;
        std::string logged;  // where the log lands ("" for nowhere), relative to the package when not absolute
    } cases[] = {
        {"silent, absolute", "-install -silent -log " + Quote(commandLog), commandLog},
        {"interactive, absolute", "-install -log " + Quote(commandLog), commandLog},
        {"relative: beside the program", "-install -silent -log logs\\command.log", "logs\\command.log"},
        {"in a folder that does not exist", "-install -silent -log " + Quote(std::string(kLogFolder) + "none\\x.log"),
         ""},
        {"a folder", "-install -silent -log " + Quote(std::string(kLogFolder) + "."), ""},
        {"no Windows path", "-install -silent -log " + Quote(std::string(kLogFolder) + "a?b.log"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CleanUp();
        FreshPackage();
        MakeFolders(package_ + "logs");
        SetIni(package_, "Settings", "LogFile", settingLog.c_str());
        const std::vector<std::string> packageBefore = ListTree(package_);

        const RunResult run = Run(c.arguments);
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(ListTree(kInstallFolder), kInstalledFiles);
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"), "3");
        EXPECT_TRUE(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"));

        std::vector<std::string> logsAfter;  // the log folder holds only the log that was asked for
        std::vector<std::string> packageAfter = packageBefore;
        if (c.logged.rfind(kLogFolder, 0) == 0) {
            logsAfter.push_back(c.logged.substr(std::string(kLogFolder).size()));
        } else if (!c.logged.empty()) {
            packageAfter.push_back(c.logged);
            std::sort(packageAfter.begin(), packageAfter.end());
        }
        EXPECT_EQ(ListTree(kLogFolder), logsAfter);
        EXPECT_EQ(ListTree(package_), packageAfter);
        if (c.logged.empty()) continue;
        const std::string log = c.logged.rfind(kLogFolder, 0) == 0 ? c.logged : package_ + c.logged;
        ExpectInOrder(ReadLog(log), {{"-install", "start", "", ""}, {"-install", "end", "", "job over"}});
    }
}

// The uninstall has no silent form: the supervisor password is asked as ever
// (cancelled here, so nothing is removed), and the log says -silent was ignored.
TEST_F(SilentInstall, TheUninstallIgnoresSilentAndStillAsksForThePassword) {
    const std::string logFile = std::string(kLogFolder) + "uninstall.log";
    SetIni(package_, "Settings", "LogFile", logFile.c_str());
    RunResult install = Run("-install -silent");
    ASSERT_EQ(install.exitCode, 0u);
    const std::vector<std::string> installed = Footprint();

    for (const char* arguments : {"-uninstall -silent", "-uninstall -prompt -silent"}) {
        SCOPED_TRACE(arguments);
        DeleteFileA(logFile.c_str());
        const RunResult run = RunProgram(Quote(kInstallFolder + "uninstall.exe") + " " + arguments, PressInTurn({}),
                                         60000);
        ASSERT_TRUE(run.started && !run.timedOut);
        ASSERT_EQ(run.dialogs.size(), 1u);
        EXPECT_EQ(run.dialogs[0].caption, "Password Required");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Footprint(), installed);
        ExpectInOrder(
            ReadLog(logFile),
            {{"-uninstall", "silent", "-silent", "ignored: the uninstall always asks for the supervisor password"},
             {"-uninstall", "password check", "", "not accepted (wrong, empty or cancelled): the job ends"}});
    }
}

}  // namespace
