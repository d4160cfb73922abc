#include "process_provider.h"

namespace {

enum ProviderState : LONG { kNoProvider = 0, kBusy = 1, kReady = 2 };

// kBusy while one thread acquires or releases the context; the others wait.
volatile LONG g_state = kNoProvider;
HCRYPTPROV g_provider = 0;
volatile LONG g_users = 0;

enum class Release { Always, WithoutUsers };

void ReleaseContext(Release when) {
    for (;;) {
        const LONG state = InterlockedCompareExchange(&g_state, kBusy, kReady);
        if (state == kNoProvider) return;
        if (state == kReady) break;
        Sleep(1);
    }
    // Checked once the context can no longer be taken: a user that came
    // before this may already be working with it.
    if (when == Release::WithoutUsers && InterlockedCompareExchange(&g_users, 0, 0) != 0) {
        InterlockedExchange(&g_state, kReady);
        return;
    }
    const HCRYPTPROV provider = g_provider;
    g_provider = 0;
    CryptReleaseContext(provider, 0);
    InterlockedExchange(&g_state, kNoProvider);
}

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

void ReleaseProcessProvider() { ReleaseContext(Release::Always); }

void AddProcessProviderUser() { InterlockedIncrement(&g_users); }

void RemoveProcessProviderUser() {
    if (InterlockedDecrement(&g_users) == 0) ReleaseContext(Release::WithoutUsers);
}
