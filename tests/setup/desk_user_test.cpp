// Whose settings the install and the uninstall use, and how pages are opened,
// when the user at the desk is another than the program's own: a parent's
// administrator password typed in a child's session. Wine has one user, so a
// second user's hive is loaded under HKEY_USERS for the child, and the jobs
// run in this process, told that this user sits at the desk (as FindDeskUser
// would find it on Windows). Pages go through the desktop's shell either way.
#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "desktop_shell.h"
#include "harness.h"
#include "install.h"
#include "install_helpers.h"
#include "http_recorder.h"
#include "log_reader.h"
#include "stored_form.h"
#include "uninstall.h"
#include "win32/handles.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kChildSid[] = "S-1-5-21-1-2-3-1001";
const std::string kChildBaseKey = std::string(kChildSid) + "\\" + kBaseKey;
const char kPassword[] = "desk-pass";
// A key of the administrator's own hive that a link in the child's points to.
const char kLinkTarget[] = "Software\\KestrovaLinkTarget";

bool EnablePrivilege(const char* name) {
    UniqueKernelHandle token;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put()) &&
           LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid) &&
           AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

// The child's hive: an empty key saved to a file and loaded as
// HKEY_USERS\<kChildSid> while this lives.
class LoadedChildHive {
public:
    LoadedChildHive() {
        if (!EnablePrivilege("SeBackupPrivilege") || !EnablePrivilege("SeRestorePrivilege"))
            throw std::runtime_error("cannot enable the privileges to load a hive");
        RegUnLoadKeyA(HKEY_USERS, kChildSid);  // left by an earlier run that was stopped
        const std::string file = FreshFolder("desk-user-hive") + "child.hiv";
        const char kEmpty[] = "Software\\KestrovaEmptyHive";
        DeleteRegTree(HKEY_CURRENT_USER, kEmpty);
        UniqueRegKey empty;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kEmpty, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, empty.put(), nullptr) ||
            RegSaveKeyA(empty.get(), file.c_str(), nullptr))
            throw std::runtime_error("cannot save an empty hive to " + file);
        empty.reset();
        DeleteRegTree(HKEY_CURRENT_USER, kEmpty);
        if (LONG status = RegLoadKeyA(HKEY_USERS, kChildSid, file.c_str()))
            throw std::runtime_error("cannot load the child's hive: error " + std::to_string(status));
    }
    ~LoadedChildHive() { RegUnLoadKeyA(HKEY_USERS, kChildSid); }
    LoadedChildHive(const LoadedChildHive&) = delete;
    LoadedChildHive& operator=(const LoadedChildHive&) = delete;
};

// This process's user as SID text: the administrator's, whose HKEY_CURRENT_USER it has.
std::string OwnSid() {
    UniqueKernelHandle token;
    union {
        TOKEN_USER user;
        BYTE bytes[256];
    } information;
    DWORD size = 0;
    char* text = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
        !GetTokenInformation(token.get(), TokenUser, &information, sizeof information, &size) ||
        !ConvertSidToStringSidA(information.user.User.Sid, &text))
        throw std::runtime_error("cannot read this process's user");
    std::string sid = text;
    LocalFree(text);
    return sid;
}

// A registry link at HKEY_USERS\`link` to `target` of this user's HKEY_CURRENT_USER.
void MakeRegistryLink(const std::string& link, const std::string& target) {
    UniqueRegKey key;
    const std::wstring wideTarget = Wide("\\Registry\\User\\" + OwnSid() + "\\" + target);
    if (RegCreateKeyExW(HKEY_USERS, Wide(link).c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, key.put(), nullptr) ||
        RegSetValueExW(key.get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(wideTarget.data()),
                       static_cast<DWORD>(wideTarget.size() * sizeof(wchar_t))))
        throw std::runtime_error("cannot make the registry link " + link);
}

// Answers the windows the jobs show in this process, from a thread of its
// own: the password with kPassword, any other box with its first button.
class InProcessAnswers {
public:
    InProcessAnswers()
        : thread_([this] {
              std::vector<HWND> answered;
              while (!stop_) {
                  Sleep(50);
                  for (HWND window : TopLevelDialogsOf(GetCurrentProcessId())) {
                      if (std::find(answered.begin(), answered.end(), window) != answered.end()) continue;
                      answered.push_back(window);
                      const Dialog dialog = DescribeDialog(window);
                      seen_.push_back(dialog.caption == "Password Required" ? dialog.caption : dialog.ToString());
                      if (dialog.caption == "Password Required") SetFirstEditText(window, kPassword);
                      PressButton(window, dialog.buttons.empty() ? IDOK : dialog.buttons.front());
                  }
              }
          }) {}
    ~InProcessAnswers() { Finish(); }
    // Stops answering; what was shown.
    std::vector<std::string> Finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::string> seen_;
    std::thread thread_;
};

class DeskUserSettings : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        browser_ = StageRecorder("desk-user-browser");
        const std::string recorder = Quote(browser_ + "recorder.exe");
        for (const auto& [key, command] : {std::pair<const char*, std::string>{"htmlfile\\shell\\open\\command",
                                                                               recorder + " -nohome"},
                                           {"http\\shell\\open\\command", recorder + " \"%1\""}}) {
            savedBrowser_.emplace_back(key, GetRegValue(HKEY_CLASSES_ROOT, key, ""));
            SetRegString(HKEY_CLASSES_ROOT, key, "", command);
        }
        package_ = StagePackage("desk-user-package");
        log_ = package_ + "setup.log";
        WritePrivateProfileStringA("Settings", "LogFile", log_.c_str(), (package_ + "toolbar.ini").c_str());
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
        DeleteRegTree(HKEY_CURRENT_USER, kLinkTarget);
    }

    int Install(const ::DeskUser& desk) {
        SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
        InProcessAnswers answers;
        const int exitCode = InstallToolbar(CommandLine{{package_ + "uninstall.exe", "-install"}}, desk);
        seen_ = answers.Finish();
        return exitCode;
    }
    void Uninstall(const ::DeskUser& desk, const char* prompt = nullptr) {
        InProcessAnswers answers;
        CommandLine commandLine{{kInstallFolder + "uninstall.exe", "-uninstall"}};
        if (prompt) commandLine.arguments.push_back(prompt);
        UninstallToolbar(commandLine, desk);
        seen_ = answers.Finish();
    }
    // The browser (the recorder) is started by the desktop's shell, not waited for.
    ::testing::AssertionResult BrowserOpened(const std::string& text) const {
        return WaitUntil("the browser to be started with " + text, [&] {
            for (const std::string& line : RecordedLines(browser_))
                if (line.find(text) != std::string::npos) return true;
            return false;
        });
    }

    std::string browser_;
    std::string package_;
    std::string log_;
    std::vector<std::string> seen_;
    std::vector<std::pair<std::string, std::optional<RegValue>>> savedBrowser_;
};

TEST_F(DeskUserSettings, AnotherUsersJobsUseTheirHiveAndOpenPagesThroughTheDesktopsShell) {
    const LoadedChildHive hive;
    const ::DeskUser child{DeskUserKind::AnotherUser, kChildSid};
    const std::string childRoot = std::string("HKU\\") + kChildSid + "\\";
    // The administrator's own settings of the toolbar, which neither job may touch.
    const std::vector<std::pair<std::string, std::string>> parentValues = {
        {"unpage", "http://www.example.test/parent-bye.html"}, {"HomeUrl", "http://parent.example.test/"}};
    for (const auto& [name, text] : parentValues) SetRegString(HKEY_CURRENT_USER, kBaseKey, name, text);
    SetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\Stat", "Host", "parent-stats.example.test");

    ASSERT_EQ(Install(child), 0);
    EXPECT_EQ(seen_, std::vector<std::string>{});
    EXPECT_EQ(GetRegString(HKEY_USERS, kChildBaseKey, "InsVer"), "3");
    EXPECT_EQ(GetRegString(HKEY_USERS, kChildBaseKey, "ConfigCode"), "7");
    EXPECT_EQ(GetRegString(HKEY_USERS, kChildBaseKey, "AddOpt"), "safe-search");
    for (const char* name : {"InsVer", "ConfigCode", "AddOpt"})
        EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kBaseKey, name)) << name;
    EXPECT_TRUE(BrowserOpened("http://www.example.test/installed.html"));

    // What the toolbar in the child's browser keeps, and a link the child made
    // in their own settings to a key of the administrator's.
    SetRegString(HKEY_USERS, kChildBaseKey + "\\Stat", "Host", "child-stats.example.test");
    SetRegString(HKEY_USERS, kChildBaseKey + "\\Stat", "Path", "/stat/event.php");
    SetRegString(HKEY_USERS, kChildBaseKey + "\\LogEvents\\Uninstall", "Url", "http://events.example.test/child");
    SetRegString(HKEY_USERS, kChildBaseKey, "IE", browser_ + "recorder.exe");
    SetRegString(HKEY_USERS, kChildBaseKey, "unpage", "http://www.example.test/child-bye.html");
    SetRegString(HKEY_USERS, kChildBaseKey, "HomeUrl", "http://www.example.test/");
    SetRegString(HKEY_CURRENT_USER, std::string(kLinkTarget) + "\\Inner", "Keep", "the administrator's");
    MakeRegistryLink(kChildBaseKey + "\\Trap", kLinkTarget);
    ASSERT_EQ(GetRegString(HKEY_USERS, kChildBaseKey + "\\Trap\\Inner", "Keep"), "the administrator's");
    {
        HttpRecorder server;
        ProxyThrough proxy(server.Port());
        Uninstall(child);
        ASSERT_TRUE(server.WaitForRequests(kUninstallReports, 5000));
        const std::vector<HttpRequest> requests = server.Requests();
        EXPECT_NE(requests[0].requestLine.find("child-stats.example.test"), std::string::npos) << requests[0].requestLine;
        EXPECT_NE(requests[1].requestLine.find("events.example.test:80/child"), std::string::npos) << requests[1].requestLine;
    }
    EXPECT_EQ(seen_, std::vector<std::string>{"Password Required"});
    EXPECT_TRUE(BrowserOpened("http://www.example.test/child-bye.html"));
    // The child's settings are gone, the link with them; what it pointed to stays.
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, kChildBaseKey));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, std::string(kLinkTarget) + "\\Inner", "Keep"), "the administrator's");
    for (const auto& [name, text] : parentValues) EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kBaseKey, name), text);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\Stat", "Host"), "parent-stats.example.test");

    const std::string started = "C:\\tests\\desk-user-package\\uninstall.exe -install; module key SampleBar, install folder " +
                                kInstallFolder + "; user settings " + childRoot.substr(0, childRoot.size() - 1) +
                                ": the desk's user, not this program's";
    ExpectInOrder(ReadLog(log_), {
        {"-install", "start", started, ""},
        {"-install", "installed version", "write " + childRoot + "Software\\SampleBar InsVer = 3", "ok"},
        {"-install", "first settings", "write " + childRoot + "Software\\SampleBar AddOpt, then ConfigCode", "ok"},
        {"-install", "page", "http://www.example.test", "handed to the desktop's shell: the default browser"},
        {"-uninstall", "start", "", ""},
        {"-uninstall", "installed version", "delete " + childRoot + "Software\\SampleBar InsVer", "ok"},
        {"-uninstall", "cookies", "expire samplebar_id and _visible of http://www.example.test",
         "not expired: the desk user's cookie store is out of this program's reach"},
        {"-uninstall", "farewell page", "http://www.example.test with " + browser_ + "recorder.exe",
         "handed to the desktop's shell: the browser program"},
        {"-uninstall", "user settings", "delete " + childRoot + "Software\\SampleBar with its subkeys", "ok"},
    });
}

// Where the job found no desktop shell (a deployment tool's run, the shell
// restarting) or runs as SYSTEM, its settings are its own, as always, and it
// opens no page: the log says so, and so does -prompt.
TEST_F(DeskUserSettings, WithoutADesktopShellNoPageIsOpened) {
    const struct {
        DeskUserKind kind;
        const char* settings;
        const char* notOpened;
    } cases[] = {
        {DeskUserKind::NoDesktopShell, "HKCU: no desktop shell in this session",
         "not opened: no desktop shell in this session"},
        {DeskUserKind::LocalSystem, "HKCU: running as SYSTEM (a deployment)",
         "not opened: running as SYSTEM (a deployment)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        CleanUp();
        DeleteFileA(log_.c_str());
        DeleteFileA((browser_ + "recorder.log").c_str());
        WritePrivateProfileStringA("Main", "UninstallPrompt", "http://www.example.test/instead.html",
                                   (package_ + "toolbar.ini").c_str());
        const ::DeskUser desk{c.kind, ""};
        ASSERT_EQ(Install(desk), 0);
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kBaseKey, "InsVer"), "3");
        Uninstall(desk, "-prompt");
        EXPECT_EQ(seen_, (std::vector<std::string>{
                             "Password Required",
                             Box("Setup", "The page http://www.example.test could not be opened.", Icon::Warning,
                                 {IDOK})
                                 .ToString()}));
        // The address stands for the uninstall, which ends: nothing is removed.
        EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
        ExpectInOrder(ReadLog(log_), {
            {"-install", "start", "", ""},
            {"-install", "page", "http://www.example.test", c.notOpened},
            {"-uninstall", "question", "UninstallPrompt http://www.example.test",
             std::string(c.notOpened) + "; the job ends"},
        });
        const std::string start = ReadLog(log_).front().detail;
        EXPECT_NE(start.find(std::string("; user settings ") + c.settings), std::string::npos) << start;
        EXPECT_EQ(RecordedLines(browser_), std::vector<std::string>{});
    }
}

}  // namespace
