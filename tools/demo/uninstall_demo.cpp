// The uninstall part of the demo, as a parent would do it: stores what the
// toolbar keeps (the supervisor password, its hint and e-mail address, the
// statistics settings), starts the uninstall from the system's list of
// installed programs, types the password, confirms, and prints every window it
// saw and every request the local statistics server received.
//   uninstall_demo.exe MODULE_KEY PASSWORD
#include <windows.h>

#include <cstdio>
#include <string>

#include "stored_form.h"
#include "harness.h"
#include "http_recorder.h"
#include "install_helpers.h"
#include "path_text.h"

using namespace harness;

namespace {

// The module key is upper-cased to make the pass phrase. If the encryption fails the result is an
// empty string, and the demo goes on with that as the value.
std::string Stored(const std::string& plain, const std::string& moduleKey) {
    return EncryptToStoredForm(UpperAsciiLetters(moduleKey).c_str(), plain.c_str()).value_or("");
}

void Say(const std::string& text) { std::printf("%s\n", text.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uninstall_demo MODULE_KEY PASSWORD\n");
        return 2;
    }
    const std::string moduleKey = argv[1];
    const std::string password = argv[2];
    const std::string baseKey = "Software\\" + moduleKey;

    Say("What the toolbar keeps (written here as the toolbar would, encrypted with the module key):");
    const std::string superPass = Stored(password, moduleKey);
    SetRegString(HKEY_LOCAL_MACHINE, baseKey + "\\Options", "SuperPass", superPass);
    SetRegString(HKEY_LOCAL_MACHINE, baseKey + "\\Options", "SuperHint", Stored("the name of our first cat", moduleKey));
    SetRegString(HKEY_CURRENT_USER, baseKey + "\\Options", "SuperMail", Stored("parent@example.test", moduleKey));
    Say("  HKLM\\" + baseKey + "\\Options SuperPass = " + superPass.substr(0, 40) + "... (" +
        std::to_string(superPass.size()) + " letters)");
    Say("  HKLM\\" + baseKey + "\\Options SuperHint, HKCU\\" + baseKey + "\\Options SuperMail: likewise");
    const std::pair<const char*, const char*> stats[] = {{"Host", "stats.example.test"}, {"Path", "/stat/event.php"},
                                                         {"ID", "u-17"}, {"Agent", "Firefox/3.6"},
                                                         {"OS", "Windows 7"}, {"Language", "en-US"},
                                                         {"Version", "3.1"}};
    for (const auto& [name, value] : stats) SetRegString(HKEY_CURRENT_USER, baseKey + "\\Stat", name, value);
    SetRegString(HKEY_CURRENT_USER, baseKey, "BarID", "bar-9");
    SetRegString(HKEY_CURRENT_USER, baseKey + "\\LogEvents\\Uninstall", "Url", "http://events.example.test/log?ev=uninstall");
    SetRegString(HKEY_CURRENT_USER, baseKey, "HomeUrl", "http://www.example.test/");
    const std::string cookiePrefix = LowerAsciiLetters(moduleKey);
    SetPersistentCookie("http://www.example.test/", cookiePrefix + "_id", "42");
    SetPersistentCookie("http://www.example.test/", cookiePrefix + "_visible", "1");
    Say("  statistics server stats.example.test/stat/event.php, event address events.example.test,");
    Say("  cookies " + cookiePrefix + "_id and " + cookiePrefix + "_visible for http://www.example.test/");

    auto command = GetRegString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + moduleKey,
                                "UninstallString");
    if (!command) {
        Say("No uninstall entry: install first.");
        return 1;
    }
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    Say("");
    Say("> " + *command + "    (as the list of installed programs starts it)");
    RunResult run = RunProgram(*command, [&](const Dialog& dialog) {
        if (dialog.caption == "Password Required") {
            Say("  window \"Password Required\": typing the supervisor password, OK");
            SetFirstEditText(dialog.window, password);
            PressButton(dialog.window, IDOK);
        } else {
            Say("  message box " + dialog.ToString() + ": Yes");
            PressButton(dialog.window, IDYES);
        }
    }, 120000);
    Say(run.timedOut ? "  (the uninstall did not end within 120 s)" : "  ended with exit code " + std::to_string(run.exitCode));

    server.WaitForRequests(2, 5000);
    Say("");
    Say("The local statistics server received:");
    for (const HttpRequest& request : server.Requests()) {
        Say("  " + request.requestLine);
        Say("    User-Agent: " + request.Header("User-Agent") +
            (request.HasHeader("Content-Type") ? ", Content-Type: " + request.Header("Content-Type") : ""));
        if (!request.body.empty()) Say("    body: " + request.body);
    }
    Say("");
    Say(std::string("Cookie ") + cookiePrefix + "_id seen by another process afterwards: " +
        (CookieVisible("http://www.example.test/", cookiePrefix + "_id") ? "still there" : "gone"));
    // The install folder goes at the next boot, by the system's own deletion;
    // RunOnce holds an entry only where that deletion could not be used.
    Say("Deleted by the system at the next boot, before anyone logs on (PendingFileRenameOperations):");
    for (const PendingFileOperation& operation : PendingFileOperationsIn(ProgramFilesFolder() + moduleKey))
        Say("  " + operation.source);
    auto pending = GetRegString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", moduleKey);
    Say("For an administrator's next logon (HKLM ...\\RunOnce " + moduleKey + "): " + pending.value_or("(none)"));
    return 0;
}
