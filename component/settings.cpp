#include <windows.h>

#include <cstring>

#include "kestrova.h"

FilePassPhrase ReadFilePassPhrase() {
    FilePassPhrase phrase;
    // Kestrova.ini lies beside this library, wherever the browser loaded it from.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ReadFilePassPhrase), &self))
        return phrase;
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
