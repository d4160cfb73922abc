#include "browser.h"

#include <windows.h>

#include "process.h"
#include "registry.h"

bool OpenInDefaultBrowser(const std::string& page) {
    const std::string command = ReadRegistryCommand(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "");
    // The browser program is the command's first quoted text. A command that
    // names none, or a text longer than any program path can be, counts as no
    // browser, so the caller falls back to the shell (Wine's shell overflows
    // its stack on such a program name).
    const size_t open = command.find('"');
    if (open == std::string::npos) return false;
    const size_t close = command.find('"', open + 1);
    const size_t length = close == std::string::npos ? std::string::npos : close - open - 1;
    const std::string program = command.substr(open + 1, length);
    if (program.empty() || program.size() >= MAX_PATH) return false;
    ShellOpen("open", program, page, SW_SHOW);
    return true;
}
