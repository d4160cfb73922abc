#include <windows.h>

#include <cstring>

#include "kestrova.h"

namespace {

// The library's own module handle: the base of the allocation that holds this
// function's code. (GetModuleHandleEx would tell the same, but it is missing
// from the oldest systems the component loads on.)
HMODULE ThisLibrary() {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(&ThisLibrary), &region, sizeof region) != sizeof region)
        return nullptr;
    return static_cast<HMODULE>(region.AllocationBase);
}

struct FilePassPhrase {
    char text[64] = "";
};

FilePassPhrase ReadFilePassPhrase() {
    FilePassPhrase phrase;
    // Kestrova.ini lies beside this library, wherever the browser loaded it from.
    HMODULE self = ThisLibrary();
    if (!self) return phrase;
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return phrase;
    char* name = path + length;
    while (name > path && name[-1] != '\\' && name[-1] != '/' && name[-1] != ':') --name;
    static const char kSettingsFile[] = "Kestrova.ini";
    if (static_cast<size_t>(name - path) + sizeof kSettingsFile > MAX_PATH) return phrase;
    memcpy(name, kSettingsFile, sizeof kSettingsFile);
    GetPrivateProfileStringA("Kestrova", "FilePassPhrase", "", phrase.text, sizeof phrase.text, path);
    return phrase;
}

enum SettingState : LONG { kUnread = 0, kReading = 1, kRead = 2 };
volatile LONG g_settingState = kUnread;
FilePassPhrase g_filePassPhrase;

}  // namespace

const char* FilePassPhraseSetting() {
    for (;;) {
        // A full barrier: a thread that sees kRead also sees the phrase.
        const LONG state = InterlockedCompareExchange(&g_settingState, kReading, kUnread);
        if (state == kRead) return g_filePassPhrase.text;
        if (state == kUnread) {
            g_filePassPhrase = ReadFilePassPhrase();
            InterlockedExchange(&g_settingState, kRead);
            return g_filePassPhrase.text;
        }
        Sleep(1);  // another thread is reading it
    }
}
