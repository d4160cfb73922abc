#include "process_provider.h"

namespace {

enum ProviderState : LONG { kNoProvider = 0, kBusy = 1, kReady = 2 };

// kBusy while one thread acquires or releases the context; the others wait.
volatile LONG g_state = kNoProvider;
HCRYPTPROV g_provider = 0;

}  // namespace

HCRYPTPROV ProcessProvider() {
    for (;;) {
        // A full barrier: a thread that sees kReady also sees g_provider.
        const LONG state = InterlockedCompareExchange(&g_state, kBusy, kNoProvider);
        if (state == kReady) return g_provider;
        if (state == kNoProvider) {
            HCRYPTPROV provider = 0;
            if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) provider = 0;
            g_provider = provider;
            InterlockedExchange(&g_state, provider ? kReady : kNoProvider);
            return provider;
        }
        // Another thread is acquiring it: a few milliseconds, once.
        Sleep(1);
    }
}

void ReleaseProcessProvider() {
    for (;;) {
        const LONG state = InterlockedCompareExchange(&g_state, kBusy, kReady);
        if (state == kNoProvider) return;
        if (state == kReady) break;
        Sleep(1);
    }
    const HCRYPTPROV provider = g_provider;
    g_provider = 0;
    CryptReleaseContext(provider, 0);
    InterlockedExchange(&g_state, kNoProvider);
}
