// The browser's heap: NS_Alloc and NS_Free of the xpcom.dll already loaded in the
// process, looked up at each call, so that a component imports only system DLLs.
#pragma once
#include <cstddef>
#include <new>

// nullptr when the browser's allocator is missing or has no memory.
void* nsMemoryAlloc(size_t size);
void nsMemoryFree(void* block);

// Objects of this layer and of the component live in the browser's heap, so the
// host sees every one of them; a failed allocation gives nullptr, never an exception.
struct nsHeapAllocated {
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return nsMemoryAlloc(size); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { nsMemoryFree(block); }
    static void operator delete(void* block) noexcept { nsMemoryFree(block); }
    static void* operator new(size_t) = delete;
};
