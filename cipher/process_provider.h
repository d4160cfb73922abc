// The one CryptoAPI provider context of a deliverable: the user's default
// full-RSA provider, verify-only, acquired by the first cipher operation and
// shared by every later one, on any thread. Acquiring a context costs
// thousands of times more than the hash, key and encryption of a short text,
// so only the hash and the key are made per operation.
//
// Each deliverable links its own copy: the setup program keeps its context
// until the process ends; the component counts its module and its objects as
// the context's users and releases the context when the last of them goes.
#pragma once
#include <windows.h>
#include <wincrypt.h>

// The context, acquired on the first call; 0 when the provider cannot be
// acquired, and the next call tries again. Threads that call at once all get
// the one context, made once. (Built from Interlocked calls on a state word:
// the component must load on systems older than the one-time-initialisation
// and slim-lock functions.)
HCRYPTPROV ProcessProvider();

// Releases the context; the next ProcessProvider() acquires a new one. Only
// for a moment when no other thread can be in a cipher operation of this
// module.
void ReleaseProcessProvider();

// A user of the context comes (the component's module, or one of its
// objects) or goes. When the last user goes, the context is released there
// and then, unless a new user came meanwhile; so it is released in an
// ordinary call of the browser, never in DllMain, where CryptReleaseContext
// could unload the provider's own library under the loader lock. A cipher
// operation runs only on behalf of a user, so none is running at that moment.
void AddProcessProviderUser();
void RemoveProcessProviderUser();
