/*
 * Forwards to the allocator of the xpcom.dll found in the process; GetModuleHandleA neither loads
 * it nor adds a reference, so without that DLL an allocation gives nullptr and a free does
 * nothing.
 */
#include "xpcom_memory.h"

#include <windows.h>

using AllocProc = void*(__cdecl*)(size_t);
using FreeProc = void(__cdecl*)(void*);

// The generic function type GCC accepts casting to and from any other.
using AnyProc = void (*)();

static AnyProc BrowserExport(const char* name) {
    HMODULE xpcom = GetModuleHandleA("xpcom.dll");
    return xpcom ? reinterpret_cast<AnyProc>(GetProcAddress(xpcom, name)) : nullptr;
}

void* nsMemoryAlloc(size_t size) {
    auto alloc = reinterpret_cast<AllocProc>(BrowserExport("NS_Alloc"));
    return alloc ? alloc(size) : nullptr;
}

void nsMemoryFree(void* block) {
    if (!block) return;
    auto release = reinterpret_cast<FreeProc>(BrowserExport("NS_Free"));
    if (release) release(block);
}
