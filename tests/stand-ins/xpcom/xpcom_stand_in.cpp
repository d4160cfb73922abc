#define XPCOM_STAND_IN_BUILD
#include "xpcom_stand_in.h"

#include <cstdlib>
#include <map>

namespace {
std::map<const void*, size_t> g_live;
long g_allocations = 0;
long g_foreignFrees = 0;
bool g_failNext = false;

bool TakeFailure() {
    bool fail = g_failNext;
    g_failNext = false;
    return fail;
}
}  // namespace

void* NS_Alloc(size_t size) {
    ++g_allocations;
    if (TakeFailure()) return nullptr;
    void* block = malloc(size ? size : 1);
    if (block) g_live[block] = size;
    return block;
}

void* NS_Realloc(void* block, size_t size) {
    if (!block) return NS_Alloc(size);
    auto found = g_live.find(block);
    if (found == g_live.end()) {
        ++g_foreignFrees;
        return nullptr;
    }
    ++g_allocations;
    if (TakeFailure()) return nullptr;
    void* grown = realloc(block, size ? size : 1);
    if (!grown) return nullptr;
    g_live.erase(found);
    g_live[grown] = size;
    return grown;
}

void NS_Free(void* block) {
    if (!block) return;
    auto found = g_live.find(block);
    if (found == g_live.end()) {
        ++g_foreignFrees;
        return;
    }
    g_live.erase(found);
    free(block);
}

long StandInLiveBlocks() { return static_cast<long>(g_live.size()); }
long StandInAllocations() { return g_allocations; }
long StandInForeignFrees() { return g_foreignFrees; }
long StandInBlockSize(const void* block) {
    auto found = g_live.find(block);
    return found == g_live.end() ? -1 : static_cast<long>(found->second);
}
void StandInFailNextAllocation() { g_failNext = true; }
