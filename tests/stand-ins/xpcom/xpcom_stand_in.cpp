/*
 * Keeps a map from each live block to the size asked for, around malloc, realloc and free, so that
 * a leak shows as a leftover entry and a foreign pointer as a failed lookup. The exported
 * functions share the map, the counters and the failure flag, and take one lock before touching
 * them.
 */
#define XPCOM_STAND_IN_BUILD
#include "xpcom_stand_in.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {
// The browser's allocator serves every thread; so does this one.
std::mutex g_lock;
std::map<const void*, size_t> g_live;
long g_allocations = 0;
long g_foreignFrees = 0;
bool g_failNext = false;

// Call with g_lock held. Reading clears the flag, so one request makes one attempt fail.
bool TakeFailure() {
    bool fail = g_failNext;
    g_failNext = false;
    return fail;
}
}  // namespace

void* NS_Alloc(size_t size) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_allocations;
    if (TakeFailure()) return nullptr;
    // malloc(0) may return null, which would look like a failure.
    void* block = malloc(size ? size : 1);
    if (block) g_live[block] = size;
    return block;
}

void* NS_Realloc(void* block, size_t size) {
    // Must come before the lock: NS_Alloc takes it too, and std::mutex is not recursive.
    if (!block) return NS_Alloc(size);
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_live.find(block);
    if (found == g_live.end()) {
        ++g_foreignFrees;
        return nullptr;
    }
    ++g_allocations;
    if (TakeFailure()) return nullptr;
    void* grown = realloc(block, size ? size : 1);
    if (!grown) return nullptr;
    // Erase first: realloc may return the same address, and erasing last would drop the new entry.
    g_live.erase(found);
    g_live[grown] = size;
    return grown;
}

void NS_Free(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_live.find(block);
    if (found == g_live.end()) {
        ++g_foreignFrees;
        return;
    }
    g_live.erase(found);
    free(block);
}

long StandInLiveBlocks() {
    std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<long>(g_live.size());
}
long StandInAllocations() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_allocations;
}
long StandInForeignFrees() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_foreignFrees;
}
long StandInBlockSize(const void* block) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_live.find(block);
    return found == g_live.end() ? -1 : static_cast<long>(found->second);
}
void StandInFailNextAllocation() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_failNext = true;
}
