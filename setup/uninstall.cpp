#include "environment.h"
#include "procedures.h"

#include <windows.h>

void UninstallToolbar() {
    if (!LoadEnvironment() || g_setup.moduleKey.empty()) {
        if (HasSwitch("-prompt")) ShowMessage("Cannot start uninstallation process!", "Setup", MB_OK | MB_ICONWARNING);
        return;
    }
}
