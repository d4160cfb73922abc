// The setup program: one job per start, chosen by argument 1, then exit code 0
// (an unattended install's own code under -silent).
#include <windows.h>

#include "context.h"
#include "deferred_delete.h"
#include "install.h"
#include "uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const CommandLine commandLine = ReadCommandLine();
    const std::string mode = commandLine.Argument(1);
    if (mode == "-install") {
        return InstallToolbar(commandLine);
    } else if (mode == "-uninstall") {
        UninstallToolbar(commandLine);
    } else if (mode == "-df") {
        RunDeferredDelete(commandLine);
    }
    return 0;
}
