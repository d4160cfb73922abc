// Stand-in for the browser's xpcom.dll in tests: its allocator, NS_Alloc,
// NS_Realloc and NS_Free (cdecl, undecorated, as the browser exports them), and
// a view of the blocks it has handed out so tests can see leaks and foreign frees.
#pragma once
#include <cstddef>

#ifdef XPCOM_STAND_IN_BUILD
#define XPCOM_STAND_IN_API extern "C" __declspec(dllexport)
#else
#define XPCOM_STAND_IN_API extern "C" __declspec(dllimport)
#endif

XPCOM_STAND_IN_API void* NS_Alloc(size_t size);
XPCOM_STAND_IN_API void* NS_Realloc(void* block, size_t size);
XPCOM_STAND_IN_API void NS_Free(void* block);

// Blocks handed out and not yet freed.
XPCOM_STAND_IN_API long StandInLiveBlocks();
// Allocations made since the library was loaded, successful or not.
XPCOM_STAND_IN_API long StandInAllocations();
// NS_Free or NS_Realloc calls with a pointer this allocator never handed out
// (or freed already); such blocks are left alone.
XPCOM_STAND_IN_API long StandInForeignFrees();
// The size asked for a live block, or -1 when the block is not one of ours.
XPCOM_STAND_IN_API long StandInBlockSize(const void* block);
// The next allocation fails (returns nullptr), as when the browser has no memory.
XPCOM_STAND_IN_API void StandInFailNextAllocation();
