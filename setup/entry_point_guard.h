// Calling a module's registration entry point, which is outside code that may
// raise an error it does not handle itself.
#pragma once
#include <windows.h>

using ModuleEntryPoint = HRESULT(STDAPICALLTYPE*)();

// The entry point's status; E_UNEXPECTED when it raised an error that it did
// not handle on the calling thread. An error of any other thread goes to the
// filter that was set before the call, as without the guard. One call at a
// time (the setup program has one thread).
HRESULT CallEntryPointGuarded(ModuleEntryPoint entry);
