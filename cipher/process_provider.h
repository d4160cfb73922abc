// The one CryptoAPI provider context of a deliverable: the user's default
// full-RSA provider, verify-only, acquired by the first cipher operation and
// shared by every later one, on any thread. Acquiring a context costs
// thousands of times more than the hash, key and encryption of a short text,
// so only the hash and the key are made per operation.
//
// Each deliverable links its own copy: the setup program keeps its context
// until the process ends; the component releases its context when it is
// unloaded (see component/dll_main.cpp).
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
// module, such as the unloading of the component by FreeLibrary.
void ReleaseProcessProvider();
