#include <windows.h>

#include "process_provider.h"

// The cipher operations share one provider context, acquired on first use.
// FreeLibrary (reserved null) releases it with the library, so a browser that
// unloads and loads the component again keeps nothing behind. At process exit
// (reserved not null) the provider's own library may be unloaded already: the
// context is left to the system, which frees everything anyway.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ReleaseProcessProvider();
    return TRUE;
}
