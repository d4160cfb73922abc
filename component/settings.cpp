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
    // The folder is named in wide characters, so any folder name works.
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return phrase;
    wchar_t* name = path + length;
    while (name > path && name[-1] != L'\\' && name[-1] != L'/' && name[-1] != L':') --name;
    static const wchar_t kSettingsFile[] = L"Kestrova.ini";
    if (static_cast<size_t>(name - path) + sizeof kSettingsFile / sizeof(wchar_t) > MAX_PATH) return phrase;
    memcpy(name, kSettingsFile, sizeof kSettingsFile);
    // The phrase is cipher input: read through the wide-character profile
    // function, then taken as the bytes of the ANSI code page, at most 63 of them.
    wchar_t wide[64];
    const DWORD read = GetPrivateProfileStringW(L"Kestrova", L"FilePassPhrase", L"", wide, 64, path);
    char bytes[4 * 64];
    const int converted =
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(read), bytes, sizeof bytes, nullptr, nullptr);
    const size_t kept = converted > 0 ? static_cast<size_t>(converted) : 0;
    memcpy(phrase.text, bytes, kept < sizeof phrase.text ? kept : sizeof phrase.text - 1);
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
