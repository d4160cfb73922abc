/*
 * Plays the browser's side of a component library for tests: it records the registrations the
 * library asks for, takes over the texts it returns and redirects its imports. Registration calls
 * append to public vectors and answer with a status the test can choose, so a test calls the
 * module first and reads the vectors afterwards. The import and loader-lock helpers read the
 * loaded image and the process block directly, and both report plain failure as false.
 */
#include "component_host.h"

#include <winternl.h>

#include <cstdio>
#include <cstring>

#include "xpcom_stand_in.h"

namespace host {

nsresult ComponentManager::QueryInterface(const nsIID& iid, void** result) {
    if (iid == nsISupports::kIID || iid == nsIComponentManager::kIID) {
        *result = static_cast<nsIComponentManager*>(this);
    } else if (iid == nsIComponentRegistrar::kIID) {
        *result = static_cast<nsIComponentRegistrar*>(this);
    } else {
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    // One count serves both interfaces. Release never deletes, so a test can compare the count
    // with its starting 1 to find a reference left behind.
    ++count;
    return NS_OK;
}

nsresult ComponentManager::RegisterFactoryLocation(const nsCID& cid, const char* className, const char* contractID,
                                                   nsIFile* file, const char* loaderStr, const char* type) {
    // Recorded before answering, so a call that registerResult makes fail is listed too. Null
    // texts become "(null)", since a std::string cannot be built from a null pointer.
    registered.push_back({cid, className ? className : "(null)", contractID ? contractID : "(null)", file,
                          loaderStr ? loaderStr : "(null)", type ? type : "(null)"});
    return registerResult;
}

nsresult ComponentManager::UnregisterFactoryLocation(const nsCID& cid, nsIFile* file) {
    unregistered.push_back({cid, file});
    return NS_OK;
}

nsresult StubFile::QueryInterface(const nsIID& iid, void** result) {
    if (iid == nsISupports::kIID) {
        *result = this;
        ++count;
        return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
}

TextResult TakeResult(nsresult status, char* result) {
    TextResult taken;
    taken.status = status;
    if (result) {
        // The size and the text must be taken before NS_Free ends the block. A null result keeps
        // blockSize at -1 and text empty of any value.
        taken.blockSize = StandInBlockSize(result);
        taken.text = std::string(result);
        NS_Free(result);
    }
    return taken;
}

std::string NsIdText(const nsID& id) {
    // 36 digits and hyphens, two braces and the closing zero make 39 characters.
    char text[40];
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(id.m0),
             id.m1, id.m2, id.m3[0], id.m3[1], id.m3[2], id.m3[3], id.m3[4], id.m3[5], id.m3[6], id.m3[7]);
    return text;
}

bool ReplaceImport(HMODULE library, const char* dll, const char* function, const void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(library);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return false;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        // The names are read through OriginalFirstThunk because the loader has overwritten the
        // FirstThunk entries with addresses.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0 || !entry->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* bound = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        // Both tables run in parallel, so the name at one index belongs to the bound address at
        // the same index.
        for (; names->u1.AddressOfData; ++names, ++bound) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            // The import table may be read-only once loaded, so the page is opened for this one
            // write and its former protection put back.
            if (!VirtualProtect(&bound->u1.Function, sizeof bound->u1.Function, PAGE_READWRITE, &protection))
                return false;
            bound->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&bound->u1.Function, sizeof bound->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

bool LoaderLockHeld() {
    // The process environment block's LoaderLock field: a pointer to the
    // loader's critical section, at the same place on Windows and under Wine.
#if defined(__x86_64__)
    constexpr size_t kLoaderLockOffset = 0x110;
#else
    constexpr size_t kLoaderLockOffset = 0xA0;
#endif
    using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION process{};
    ULONG length = 0;
    if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &process, sizeof process, &length) != 0)
        return false;
    auto* peb = reinterpret_cast<BYTE*>(process.PebBaseAddress);
    const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + kLoaderLockOffset);
    // OwningThread holds a thread id despite its handle type, so a lock held by another thread
    // gives false.
    return lock && reinterpret_cast<DWORD_PTR>(lock->OwningThread) == GetCurrentThreadId();
}

}  // namespace host
