#include <windows.h>

#include "deferred_delete.h"
#include "environment.h"
#include "procedures.h"

void RunSetupEntry() {
    LoadArguments();
    const std::string mode = Argument(1);
    if (mode == "-install") {
        InstallToolbar();
        ReleaseEnvironment();
    } else if (mode == "-uninstall") {
        UninstallToolbar();
        ReleaseEnvironment();
    } else if (mode == "-df") {
        RunDeferredDelete();
    }
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RunSetupEntry();
    return 0;
}
