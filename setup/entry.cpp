// The setup program: one job per start, chosen by argument 1, then exit code 0
// (an unattended install's own code under -silent).
#include <windows.h>

#include "context.h"
#include "deferred_delete.h"
#include "desktop_shell.h"
#include "install.h"
#include "system_dlls.h"
#include "uninstall.h"

// The C runtime's start-up, which ends in WinMain.
extern "C" int WinMainCRTStartup();

// The program's entry point (the link names it): the DLL search is restricted
// before any other code of the program runs, the C runtime's start-up
// included. Only the system's loader and the known DLLs it maps for the
// imports (and their initialisation) run before it.
extern "C" int RestrictedStartup() {
    RestrictDllSearch();
    return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const CommandLine commandLine = ReadCommandLine();
    const std::string mode = commandLine.Argument(1);
    if (mode == "-install") {
        return InstallToolbar(commandLine, FindDeskUser());
    } else if (mode == "-uninstall") {
        UninstallToolbar(commandLine, FindDeskUser());
    } else if (mode == "-df") {
        RunDeferredDelete(commandLine);
    }
    return 0;
}
