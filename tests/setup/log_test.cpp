// The install and uninstall log for support ([Settings] LogFile of toolbar.ini)
// with the real uninstall.exe under Wine: a whole life (install, uninstall with
// the password, the next system start) logged step by step, in order and
// without a secret; failed steps with the system's error code and text; where
// a relative setting puts the log; and a log that cannot be written changing
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "stored_form.h"
#include "context.h"
#include "harness.h"
#include "http_recorder.h"
#include "install_helpers.h"
#include "log_reader.h"
#include "path_text.h"
#include "registry.h"
#include "setup_log.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

// Runs the setup program's -install, -uninstall and -df jobs against a staged sample package and
// checks the log they leave, read back as lines of job, step, detail and outcome. A test names the
// log through the LogFile setting before the install, or through -log on the command line of a -df
// job, then compares the lines with a list of expected ones and looks at files, registry and
// dialogs for side effects. The tests share fixed folders and registry keys, so they must not run
// beside each other, and a test that loops over cases repeats the cleaning and staging for each
// pass. The last test starts no program and calls the registry and logging functions directly.
const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
// Ends in a backslash, so file names are appended as they are. The tests delete this folder with
// everything in it, so nothing that must last may be put here.
const char kLogFolder[] = "C:\\kestrova-logs\\";


// A null value removes the key, while "" leaves the key there with an empty value; the cases below
// use both. The second call, with nothing but the file name, flushes Windows' cached copy of the
// file, so that the setup program, a separate process, finds the change on disk.
void SetIni(const std::string& package, const char* section, const char* key, const char* value) {
    const std::string ini = package + "toolbar.ini";
    WritePrivateProfileStringA(section, key, value, ini.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}

class SetupLog : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleans first as well as last, because a run that was broken off never reached its
        // TearDown and may have left an install behind.
        CleanUp();
        RemoveTree(kLogFolder);
        MakeFolders(kLogFolder);
        // Pages go to a recorder, never to a real browser.
        const std::string browser = StageRecorder("log-browser") + "recorder.exe";
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", Quote(browser) + " -nohome");
        // Here the shell puts the address in place of %1; the quotes keep it one argument. The
        // htmlfile command above has no such placeholder.
        SetRegString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", Quote(browser) + " \"%1\"");
        package_ = StagePackage("log-package");
    }

    void TearDown() override {
        // Comes before the folders are removed: Windows does not delete the file of a running
        // program, so a recorder.exe still at work would keep its folder in place.
        CleanUp();
        RemoveTree(kLogFolder);
        RemoveTree("C:\\tests\\log-browser");
        RemoveTree("C:\\tests\\log-package");
    }

    static void CleanUp() {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
    }

    RunResult Install() {
        RunResult run = RunProgram(Quote(package_ + "uninstall.exe") + " -install", PressInTurn({}), 60000);
        EXPECT_TRUE(run.started && !run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(OwnedProgramsEnded());
        return run;
    }

    std::string package_;
    // Both members are built with the fixture, before SetUp replaces the two commands, and so meet
    // the original values. They are destroyed after TearDown. Moving them into SetUp, behind the
    // SetRegString calls, would save the recorder's commands instead.
    SavedRegistryValue savedBrowser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    SavedRegistryValue savedShell_{HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""};
};

TEST_F(SetupLog, AWholeLifeIsLoggedStepByStepInOrderAndWithoutSecrets) {
    const std::string logFile = std::string(kLogFolder) + "setup.log";
    SetIni(package_, "Settings", "LogFile", logFile.c_str());
    SetIni(package_, "Main", "UninstalledPage", "http://www.example.test/goodbye.html?child=farewell-secret-31");
    // Someone watches the log the whole time: the jobs still append to it.
    const UniqueFileHandle watcher(CreateFileA(logFile.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(watcher);

    RunResult install = Install();
    ASSERT_TRUE(install.dialogs.empty()) << install.dialogs.front().ToString();

    // What the toolbar keeps, and every kind of user data the uninstall reads or sends.
    const std::string password = "Tr0ub4dor &3";
    const std::string hint = "the dog's name";
    const std::string mail = "parent@example.test";
    const std::string options = std::string(kBaseKey) + "\\Options";
    const std::string stat = std::string(kBaseKey) + "\\Stat";
    SetRegString(HKEY_LOCAL_MACHINE, options, "SuperPass", StoredValue(password));
    SetRegString(HKEY_LOCAL_MACHINE, options, "SuperHint", StoredValue(hint));
    SetRegString(HKEY_LOCAL_MACHINE, options, "SuperMail", StoredValue(mail));
    SetRegString(HKEY_CURRENT_USER, stat, "Host", "stats.example.test");
    SetRegString(HKEY_CURRENT_USER, stat, "Path", "/stat/event.php?key=path-secret-12");
    SetRegString(HKEY_CURRENT_USER, stat, "ID", "stat-id-4711");
    SetRegString(HKEY_CURRENT_USER, stat, "Agent", "Firefox/3.6");
    SetRegString(HKEY_CURRENT_USER, stat, "OS", "Windows 7");
    SetRegString(HKEY_CURRENT_USER, stat, "Language", "en-US");
    SetRegString(HKEY_CURRENT_USER, stat, "Version", "3.1");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "BarID", "bar-id-0815");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "ClientID", "client-id-2342");
    SetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Url",
                 "http://events.example.test/log?id=event-secret-99");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "HomeUrl", "http://www.example.test/home?u=home-secret-7");

    {
        HttpRecorder server;
        ProxyThrough proxy(server.Port());
        // As the system's list of installed programs starts it.
        auto command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
        ASSERT_TRUE(command);
        RunResult uninstall = RunProgram(*command, [&](const Dialog& dialog) {
            if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, password);
            PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : IDYES);
        }, 90000);
        ASSERT_TRUE(uninstall.started && !uninstall.timedOut);
        ASSERT_EQ(uninstall.dialogs.size(), 2u);  // the password, then the confirmation
        ASSERT_TRUE(server.WaitForRequests(kUninstallReports, 5000));
    }
    // The system deletes the install folder at boot: nothing is left for a logon to run.
    EXPECT_FALSE(GetRegValue(HKEY_LOCAL_MACHINE, kRunOnceKey, kModuleKey));
    RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000);
    ASSERT_TRUE(boot.started && !boot.timedOut);
    EXPECT_FALSE(FolderExists(kInstallFolder));

    const std::vector<LogLine> lines = ReadLog(logFile);
    const std::string installed = kInstallFolder;
    const std::string cache = installed + "Cache\\";
    ExpectInOrder(lines, {
        // Under Wine the desk's user is this program's own: the lookup finds the desktop's shell and its user.
        {"-install", "start", package_ + "uninstall.exe -install; module key SampleBar, install folder " + installed +
         "; user settings HKCU: the desk's user runs this program", "settings loaded from " + package_ + "toolbar.ini"},
        // What removes the toolbar is in place before the first registration.
        {"-install", "pending deletion", "", "none"},
        {"-install", "pending deletion", "at the next start, of " + installed, "none"},
        {"-install", "copy", package_ + "toolbar.ini to " + installed + "toolbar.ini", "ok"},
        {"-install", "copy", package_ + "uninstall.exe to " + installed + "uninstall.exe", "ok"},
        {"-install", "uninstall entry", std::string("write HKLM\\") + kUninstallEntry, "ok"},
        {"-install", "copy", package_ + "SampleHelper.dll to " + cache + "SampleHelper.dll", "ok"},
        {"-install", "register", "regsvr32 -s " + cache + "SampleHelper.dll", "exit code 0"},
        // The bundle's files after FileList's, which brings both here.
        {"-install", "bundle copy", package_ + "Cache\\bundle.cfg", "none: FileList brings that file"},
        {"-install", "bundle list", "read " + package_ + "Cache\\bundle.cfg", "ok"},
        {"-install", "bundle copy", package_ + "Cache\\BundleHelper.dll", "none: FileList brings that file"},
        {"-install", "copy", package_ + "SampleBar.dll to " + installed + "SampleBar.dll", "ok"},
        {"-install", "DllName", installed + "toolbar.ini names SampleBar.dll", "ok"},
        // The bundle's commands after the copies, naming the installed Cache.
        {"-install", "bundle list", "read " + package_ + "Cache\\bundle.cfg", "ok"},
        {"-install", "bundle command", "start regsvr32.exe /s \"" + cache + "BundleHelper.dll\"", "ok"},
        {"-install", "register main module", installed + "SampleBar.dll", "ok"},
        {"-install", "installed version", "write HKCU\\Software\\SampleBar InsVer = 3", "ok"},
        {"-install", "class name", "", "ok"},
        {"-install", "first settings", "write HKCU\\Software\\SampleBar AddOpt, then ConfigCode", "ok"},
        {"-install", "scanner module", "", "exit code 0"},
        {"-install", "scanner marker", "write HKCR\\tivra\\SampleBar", "ok"},
        {"-install", "page", "http://www.example.test", "handed to the desktop's shell: the default browser"},
        {"-install", "end", "", "job over"},
        {"-uninstall", "start", installed + "uninstall.exe -uninstall -prompt; module key SampleBar, install folder " +
         installed + "; user settings HKCU: the desk's user runs this program",
         "settings loaded from " + installed + "toolbar.ini"},
        {"-uninstall", "password check", "", "accepted"},
        {"-uninstall", "question", "UninstallPrompt", "answered Yes"},
        {"-uninstall", "scanner module", "", "exit code 0"},
        {"-uninstall", "scanner marker", "delete HKCR\\tivra\\SampleBar", "ok"},
        {"-uninstall", "unregister", "regsvr32 -s -u " + cache + "SampleHelper.dll", "exit code 0"},
        {"-uninstall", "installed version", "delete HKCU\\Software\\SampleBar InsVer", "ok"},
        {"-uninstall", "uninstall event", "POST to host stats.example.test", "accepted, HTTP status 200"},
        {"-uninstall", "event address", "GET http://events.example.test", "accepted, HTTP status 200"},
        {"-uninstall", "event address", "write Done", "ok"},
        {"-uninstall", "cookies", "expire samplebar_id of http://www.example.test", "ok"},
        {"-uninstall", "cookies", "expire samplebar_visible of http://www.example.test", "ok"},
        {"-uninstall", "unregister main module", installed + "SampleBar.dll", "ok"},
        {"-uninstall", "farewell page", "http://www.example.test", "handed to the desktop's shell: its default action"},
        {"-uninstall", "user settings", "delete HKCU\\Software\\SampleBar with its subkeys", "ok"},
        {"-uninstall", "Cache folder", "delete " + cache, "gone"},
        {"-uninstall", "deferred deletion", "entries of " + installed + " at the next start", "ok"},
        {"-uninstall", "uninstall entry", std::string("delete HKLM\\") + kUninstallEntry + " with its subkeys", "ok"},
        {"-uninstall", "end", "", "job over"},
    });
    EXPECT_EQ(lines.empty() ? "" : lines.back().step, "end");
    // The two jobs follow each other, and no step failed.
    for (size_t k = 1; k < lines.size(); ++k) EXPECT_LE(lines[k - 1].time, lines[k].time) << Printed(lines);
    for (const LogLine& line : lines) EXPECT_EQ(line.outcome.rfind("failed", 0), std::string::npos) << line.ToString();

    const std::string log = ReadFileBytes(logFile).value_or("");
    for (const std::string& secret :
         {password, hint, mail, StoredValue(password), StoredValue(hint), StoredValue(mail), std::string("userFile="),
          std::string("stat-id-4711"), std::string("bar-id-0815"), std::string("client-id-2342"),
          std::string("path-secret-12"), std::string("event-secret-99"), std::string("home-secret-7"),
          std::string("farewell-secret-31")})
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
}

// A failed step's line carries the system's error code and its text; the
// install still says what it always says.
TEST_F(SetupLog, AFailedStepCarriesTheSystemsErrorCodeAndText) {
    const std::string logFile = std::string(kLogFolder) + "setup.log";
    const std::string blocker = std::string(kLogFolder) + "a-file";
    const std::string cache = kInstallFolder + "Cache\\";
    const struct {
        const char* name;
        std::function<void(const std::string& package)> arrange;
        Expected line;
        Dialog box;
    } cases[] = {
        {"a FileList file is missing",
         [](const std::string& package) { SetIni(package, "FileList", "missing.dll", ""); },
         {"-install", "copy", "C:\\tests\\log-package\\missing.dll to " + cache + "missing.dll",
          SystemFailure(ERROR_FILE_NOT_FOUND, "2")},
         Box("Setup", "Cannot copy  to " + cache + "missing.dll", Icon::Warning, {IDOK})},
        {"the main module refuses its registration",
         [](const std::string& package) { SetIni(package, "Fixture", "Register", "fail"); },
         {"-install", "register main module", kInstallFolder + "SampleBar.dll",
          SystemFailure(static_cast<DWORD>(E_FAIL), "0x80004005")},
         Box("Setup", "Cannot register SampleBar.dll", Icon::Warning, {IDOK})},
        {"Program Files lies below a file",
         [&](const std::string&) {
             WriteFileBytes(blocker, "x");
             SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", blocker);
         },
         {"-install", "install folder", "create " + blocker + "\\SampleBar\\",
          SystemFailure(ERROR_ALREADY_EXISTS, "183")},
         Box("Setup", "Can not create the folder " + blocker + "\\SampleBar\\", Icon::Warning, {IDOK})},
        {"toolbar.ini names no module key",
         [](const std::string& package) { SetIni(package, "Main", "ModuleKey", nullptr); },
         {"-install", "start",
          "C:\\tests\\log-package\\uninstall.exe -install; no [Main] BarName or ModuleKey",
          "failed: the package cannot be read"},
         Box("Setup", "Cannot start installation process!", Icon::None, {IDOK})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SavedRegistryValue savedProgramFiles(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir");
        CleanUp();
        RemoveTree(kLogFolder);
        MakeFolders(kLogFolder);
        package_ = StagePackage("log-package");
        SetIni(package_, "Settings", "LogFile", logFile.c_str());
        c.arrange(package_);

        RunResult run = Install();
        EXPECT_EQ(run.dialogs, std::vector<Dialog>{c.box});
        const std::vector<LogLine> lines = ReadLog(logFile);
        ExpectInOrder(lines, {c.line});
    }
}

// Where the LogFile setting puts the log, and that a log that cannot be
// written (or is not asked for) changes nothing else: the install ends as it
// always does, and no file or folder appears anywhere else.
TEST_F(SetupLog, TheSettingChoosesTheFileAndAnUnwritableLogChangesNothing) {
    // Of these settings only logs\setup.log yields a file; the others must leave no trace.
    // C:\kestrova-logs, for instance, is the log folder itself, which cannot be opened as a file
    // to write to.
    const struct {
        const char* setting;  // nullptr: no LogFile at all
        const char* logInPackage;  // where the log lands, relative to the package; "" for nowhere
    } cases[] = {
        {nullptr, ""},
        {"logs\\setup.log", "logs\\setup.log"},          // relative to the program folder
        {"C:\\kestrova-logs\\no-such-folder\\setup.log", ""},  // the folder is not made
        {"C:\\kestrova-logs", ""},                          // a folder
        {"\\kestrova-rooted.log", ""},                      // rooted on no drive: not used
        {"C:\\kestrova-logs\\a?b.log", ""},               // no Windows path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(no LogFile)");
        CleanUp();
        RemoveTree(kLogFolder);
        MakeFolders(kLogFolder);
        package_ = StagePackage("log-package");
        // Made before the listing below, because the program does not create missing folders for
        // its log. The log file is then the only entry that may be new in the package.
        MakeFolders(package_ + "logs");
        if (c.setting) SetIni(package_, "Settings", "LogFile", c.setting);
        const std::vector<std::string> packageBefore = ListTree(package_);

        RunResult run = Install();
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        // From here to the marker key, the checks show a complete install: its files, the version,
        // the uninstall entry and the scanner marker are there whether or not a log was written.
        EXPECT_EQ(ListTree(kInstallFolder), kInstalledFiles);
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"), "3");
        EXPECT_TRUE(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"));
        EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey));
        EXPECT_TRUE(ListTree(kLogFolder).empty());
        // A path with a leading backslash and no drive means the root of the current drive, so
        // this is where such a log would turn up if the setting were used.
        EXPECT_FALSE(FileExists("C:\\kestrova-rooted.log"));

        std::vector<std::string> packageAfter = packageBefore;
        // Looks at the first character: "" gives the terminating zero and skips the block.
        // Otherwise the log is added to the expected files and the list is sorted again, because
        // the comparison below depends on order.
        if (*c.logInPackage) {
            packageAfter.push_back(c.logInPackage);
            std::sort(packageAfter.begin(), packageAfter.end());
            const std::vector<LogLine> lines = ReadLog(package_ + c.logInPackage);
            ExpectInOrder(lines, {{"-install", "start", "", ""}, {"-install", "end", "", "job over"}});
        }
        EXPECT_EQ(ListTree(package_), packageAfter);
    }
}

// A named pipe that a program may take for its log file: tells whether one opened it.
class WatchedPipe {
public:
    // Creates the pipe's single instance and starts waiting for a client without blocking, which
    // the overlapped flag makes possible. The event is manual-reset and starts unset, so a client
    // that connects and leaves again before Opened() is asked is still noticed.
    explicit WatchedPipe(const std::string& name)
        : pipe_(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                 1, 0, 4096, 0, nullptr)),
          connected_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        EXPECT_TRUE(pipe_) << GetLastError();
        // Must be set before ConnectNamedPipe, which signals this event when a client connects.
        overlapped_.hEvent = connected_.get();
        if (!ConnectNamedPipe(pipe_.get(), &overlapped_)) {
            const DWORD error = GetLastError();
            // Pending is the wanted result: the wait has begun and nobody has connected yet. Any
            // other error means that the pipe does not watch.
            EXPECT_EQ(error, DWORD(ERROR_IO_PENDING));
        }
    }
    // Cancels the waiting connection while overlapped_ and its event still exist, since members
    // are destroyed only after this body. CancelIo reaches only requests of the calling thread, so
    // the object must be destroyed on the thread that made it.
    ~WatchedPipe() { CancelIo(pipe_.get()); }
    // The pending request holds the address of overlapped_, so the object must stay where it is.
    // Deleting the copies also leaves it without a move.
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    // A timeout of 0 only asks and never waits. The question does not reset the event, so the
    // answer covers the whole time since construction and can be asked for again.
    bool Opened() const { return WaitForSingleObject(connected_.get(), 0) == WAIT_OBJECT_0; }

private:
    UniqueFileHandle pipe_;
    UniqueKernelHandle connected_;
    OVERLAPPED overlapped_{};
};

// A LogFile that names a device is refused like one that cannot be written:
// no log anywhere, no line sent to the device, and the install ends as it
// always does. A pipe shows whether the program opened the device at all;
// the other devices at least must not hold or change the install.
TEST_F(SetupLog, ADeviceAsLogFileGetsNoLog) {
    const char kPipe[] = "\\\\.\\pipe\\kestrova-setup-log";
    // The first two entries name the same pipe, once with backslashes and once with slashes. The
    // rest are device names in several forms: bare, behind a folder, with an extension, and with a
    // space before the extension.
    const char* const devices[] = {
        kPipe, "//./pipe/kestrova-setup-log", "NUL", "nul.log", "C:\\kestrova-logs\\CON", "COM1",
        "C:\\kestrova-logs\\LPT1.txt", "AUX", "PRN .log",
    };
    for (const char* device : devices) {
        SCOPED_TRACE(device);
        CleanUp();
        RemoveTree(kLogFolder);
        MakeFolders(kLogFolder);
        package_ = StagePackage("log-package");
        SetIni(package_, "Settings", "LogFile", device);
        const std::vector<std::string> packageBefore = ListTree(package_);
        // The pipe must exist before the install starts; otherwise an attempt to open it would
        // fail and leave nothing to see. It ends with the pass, which frees the name for the next
        // one.
        const WatchedPipe pipe(kPipe);

        RunResult run = Install();
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        EXPECT_FALSE(pipe.Opened());
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"), "3");
        EXPECT_TRUE(GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"));
        EXPECT_TRUE(FileExists(kInstallFolder + "Cache\\SampleHelper.dll"));
        EXPECT_TRUE(ListTree(kLogFolder).empty());
        // Catches a relative name taken for an ordinary file: nul.log or COM1 would appear in the
        // package, just as CON and LPT1.txt would appear in the log folder checked above.
        EXPECT_EQ(ListTree(package_), packageBefore);
    }

    // The -df job takes its log from its command line: the same refusal.
    const std::string folder = std::string(kLogFolder) + "elsewhere\\";
    // The folder lies outside the program folders, so the job refuses to delete it, and the file
    // in it must still be there afterwards.
    WriteFileBytes(folder + "keep.txt", "keep");
    const WatchedPipe pipe(kPipe);
    RunResult run = RunProgram(Quote(SetupProgramBuilt()) + " -df " + Quote(folder) + " -log " + Quote(kPipe),
                               PressInTurn({}));
    ASSERT_TRUE(run.started && !run.timedOut);
    EXPECT_FALSE(pipe.Opened());
    EXPECT_TRUE(FileExists(folder + "keep.txt"));
}

// The -df job writes to the log its command line names, also when it refuses
// a folder: the refusal, then the message it shows only with -prompt.
TEST_F(SetupLog, TheDeferredDeletionLogsARefusal) {
    const std::string logFile = std::string(kLogFolder) + "df.log";
    const std::string folder = std::string(kLogFolder) + "elsewhere\\";
    WriteFileBytes(folder + "keep.txt", "keep");
    RunResult run = RunProgram(Quote(SetupProgramBuilt()) + " -df " + Quote(folder) + " -log " + Quote(logFile),
                               PressInTurn({}));
    ASSERT_TRUE(run.started && !run.timedOut);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(FileExists(folder + "keep.txt"));
    const std::vector<LogLine> lines = ReadLog(logFile);
    // Exactly two lines: a refused -df job writes neither a "start" nor an "end" line.
    ASSERT_EQ(lines.size(), 2u) << Printed(lines);
    ExpectInOrder(lines, {{"-df", "delete folder", folder, "refused: not a path in a program folder"},
                          {"-df", "message", "Cannot delete the requested files!", "not shown: no -prompt"}});
}

// A registry step that fails returns the registry's status, and its line names it.
TEST(SetupLogInProcess, AFailedRegistryStepNamesTheRegistrysStatus) {
    const std::string logFile = std::string(kLogFolder) + "registry.log";
    // This test has no fixture, so it prepares the log folder here and removes it at the end
    // itself.
    RemoveTree(kLogFolder);
    MakeFolders(kLogFolder);
    const std::string parent = "Software\\KestrovaLogTest";
    SetRegString(HKEY_CURRENT_USER, parent + "\\Entry", "v", "x");
    SetupContext context;
    // The second argument supplies the job name in the log line, "-uninstall" in the line expected
    // below. No program is started, so the path need not exist.
    context.commandLine.arguments = {"C:\\somewhere\\uninstall.exe", "-uninstall", "-prompt"};
    context.logFile = logFile;

    // A key whose rights let nobody delete it.
    Outcome deleted;
    {
        // Lives only for this block: the key has to refuse during the deletion, but not during the
        // removal of the parent key at the end.
        WriteRefusingKey refusing(HKEY_CURRENT_USER, parent + "\\Entry");
        deleted = DeleteRegistryTree(HKEY_CURRENT_USER, parent + "\\Entry");
    }
    EXPECT_EQ(deleted.Error(), DWORD(ERROR_ACCESS_DENIED));
    // The outcome carries its status, 5 for access denied, with it, so the log line is right
    // although other calls came in between. LogCall also passes the failure on as a false result.
    EXPECT_FALSE(LogCall(context, "uninstall entry", {"delete Entry"}, deleted));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, parent + "\\Entry"));
    const std::vector<LogLine> lines = ReadLog(logFile);
    ASSERT_EQ(lines.size(), 1u) << Printed(lines);
    ExpectInOrder(lines, {{"-uninstall", "uninstall entry", "delete Entry", SystemFailure(ERROR_ACCESS_DENIED, "5")}});

    DeleteRegTree(HKEY_CURRENT_USER, parent);
    RemoveTree(kLogFolder);
}

}  // namespace
