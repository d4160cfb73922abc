#include "environment.h"
#include "procedures.h"

#include <windows.h>

void InstallToolbar() {
    if (!LoadEnvironment()) {
        ShowMessage("Cannot start installation process!", "Setup", MB_OK);
        return;
    }
}
