#include "system_dlls.h"

#include <winver.h>

#include "wide_text.h"

namespace {

// Whether LoadLibraryEx takes the LOAD_LIBRARY_SEARCH_* flags (and the system
// has SetDefaultDllDirectories): the documented test is the presence of the
// functions that came with them.
bool SearchFlagsAvailable() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel && GetProcAddress(kernel, "SetDefaultDllDirectories");
}

const wchar_t* const kSystemDllNames[kSystemDllCount] = {L"\\version.dll", L"\\wininet.dll"};
// Loaded once and kept for the life of the process.
HMODULE g_systemDlls[kSystemDllCount];

// The system DLL, loaded by the system folder's full path, with its own
// dependencies looked for in the system folder; null (and the last error) when
// it cannot be loaded.
HMODULE SystemDllModule(SystemDll dll) {
    if (HMODULE loaded = __atomic_load_n(&g_systemDlls[dll], __ATOMIC_ACQUIRE)) return loaded;
    wchar_t path[MAX_PATH + 16];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    lstrcpyW(path + length, kSystemDllNames[dll]);
    HMODULE module =
        LoadLibraryExW(path, nullptr, SearchFlagsAvailable() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH);
    // Two threads may load it at once: the system counts both loads, and both keep it.
    if (module) __atomic_store_n(&g_systemDlls[dll], module, __ATOMIC_RELEASE);
    return module;
}

}  // namespace

void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    SetDllDirectoryW(L"");
}

std::string SystemFolderPath(const char* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return Utf8(std::wstring_view(folder, length)) + "\\" + name;
}

HMODULE LoadToolbarModule(const std::string& path) {
    // Not LOAD_LIBRARY_SEARCH_DEFAULT_DIRS: that holds the application folder,
    // the package folder during an install. Without the search flags (an
    // older system without the update), the module's folder takes the
    // program folder's place in the search.
    const DWORD flags = SearchFlagsAvailable() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                               : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(WideText(path).c_str(), nullptr, flags);
}

// ---- version.dll and wininet.dll ----------------------------------------
//
// The program is linked without their import libraries. Their functions are
// declared for import (or, for version.dll, called by name), so the callers
// call through a pointer per function that the import library would define
// (its import address): this file defines those pointers, empty until
// LoadSystemDll fills them. A function the program starts to use without a
// line here stops the link.

#ifdef _WIN64
#define IMPORT_ADDRESS(function, argumentBytes) "__imp_" #function
#else
#define IMPORT_ADDRESS(function, argumentBytes) "__imp__" #function "@" #argumentBytes
#endif
#define IMPORTED(function, argumentBytes) \
    extern "C" void* function##Address asm(IMPORT_ADDRESS(function, argumentBytes)); \
    void* function##Address = nullptr;

IMPORTED(GetFileVersionInfoSizeW, 8)
IMPORTED(GetFileVersionInfoW, 16)
IMPORTED(VerQueryValueW, 16)
IMPORTED(HttpOpenRequestA, 32)
IMPORTED(HttpQueryInfoA, 20)
IMPORTED(HttpSendRequestA, 20)
IMPORTED(InternetCloseHandle, 4)
IMPORTED(InternetConnectA, 32)
IMPORTED(InternetOpenA, 20)
IMPORTED(InternetReadFile, 16)
IMPORTED(InternetSetCookieA, 12)
IMPORTED(InternetSetOptionA, 16)

namespace {

struct ImportedFunction {
    void** address;
    const char* name;
};
// Each DLL's functions, ended by an empty entry.
const ImportedFunction kVersionFunctions[] = {
    {&GetFileVersionInfoSizeWAddress, "GetFileVersionInfoSizeW"},
    {&GetFileVersionInfoWAddress, "GetFileVersionInfoW"},
    {&VerQueryValueWAddress, "VerQueryValueW"},
    {nullptr, nullptr}};
const ImportedFunction kWininetFunctions[] = {
    {&HttpOpenRequestAAddress, "HttpOpenRequestA"},
    {&HttpQueryInfoAAddress, "HttpQueryInfoA"},
    {&HttpSendRequestAAddress, "HttpSendRequestA"},
    {&InternetCloseHandleAddress, "InternetCloseHandle"},
    {&InternetConnectAAddress, "InternetConnectA"},
    {&InternetOpenAAddress, "InternetOpenA"},
    {&InternetReadFileAddress, "InternetReadFile"},
    {&InternetSetCookieAAddress, "InternetSetCookieA"},
    {&InternetSetOptionAAddress, "InternetSetOptionA"},
    {nullptr, nullptr}};
const ImportedFunction* const kSystemDllFunctions[kSystemDllCount] = {kVersionFunctions, kWininetFunctions};
// Whether each DLL's functions are all found (set once, after its pointers).
bool g_systemDllReady[kSystemDllCount];

}  // namespace

Outcome LoadSystemDll(SystemDll dll) {
    if (__atomic_load_n(&g_systemDllReady[dll], __ATOMIC_ACQUIRE)) return Outcome();
    HMODULE module = SystemDllModule(dll);
    if (!module) return Outcome::LastError();
    // Two threads may get here at once: both store the same addresses.
    for (const ImportedFunction* function = kSystemDllFunctions[dll]; function->address; ++function) {
        FARPROC entry = GetProcAddress(module, function->name);
        if (!entry) return Outcome::LastError();
        __atomic_store_n(function->address, reinterpret_cast<void*>(entry), __ATOMIC_RELEASE);
    }
    __atomic_store_n(&g_systemDllReady[dll], true, __ATOMIC_RELEASE);
    return Outcome();
}

// version.dll's functions are not declared for import: their callers call
// them by name, and these pass the call on.
extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
    return reinterpret_cast<decltype(&GetFileVersionInfoSizeW)>(GetFileVersionInfoSizeWAddress)(file, handle);
}

extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD length, LPVOID data) {
    return reinterpret_cast<decltype(&GetFileVersionInfoW)>(GetFileVersionInfoWAddress)(file, handle, length, data);
}

extern "C" BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
    return reinterpret_cast<decltype(&VerQueryValueW)>(VerQueryValueWAddress)(block, subBlock, buffer, length);
}
