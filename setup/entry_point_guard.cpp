// While the call runs, an unhandled exception is sent to FaultFilter, which
// resumes the thread in ResumeAfterFault; that jumps back to the call site.
//
// Why this is safe enough for registration entry points: the error is one the
// module did not handle, so no handler of its own is skipped; the frames below
// the call site belong to the module (and to the system calls it made), which
// is unloaded right after; the setup program holds no lock of its own across
// the call, and a system lock held by an abandoned frame would show as a hang
// of the next call that needs it, which the tests look for (loading modules,
// the heap, the registry, from this and from another thread, after a crash).
// The resume point is process-wide because the filter is: the system gives
// the filter no context of the caller's.
#include "entry_point_guard.h"

namespace {

void* g_resumePoint[5];
// The thread inside the guarded call; 0 (no thread has that id) outside it.
volatile DWORD g_guardedThread = 0;
// The filter that was there before the call: it answers for every other thread.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

[[noreturn]] __attribute__((noinline)) void ResumeAfterFault() { __builtin_longjmp(g_resumePoint, 1); }

LONG WINAPI FaultFilter(EXCEPTION_POINTERS* exception) {
    // A fault of another thread (one the module started, say) is not the
    // guarded call's: its stack is not the call site's, and it goes on as if
    // no guard were there.
    if (g_guardedThread == 0 || GetCurrentThreadId() != g_guardedThread)
        return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
    g_guardedThread = 0;
    // The raising code is never resumed, so even an error raised as
    // non-continuable can be left this way.
    exception->ExceptionRecord->ExceptionFlags &= ~static_cast<DWORD>(EXCEPTION_NONCONTINUABLE);
    CONTEXT* context = exception->ContextRecord;
    // Continue in ResumeAfterFault on the faulting stack, aligned as at a call;
    // the frames below the call site are abandoned.
#if defined(__x86_64__)
    context->Rsp = ((context->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&ResumeAfterFault);
#elif defined(__i386__)
    context->Esp = ((context->Esp - 256) & ~static_cast<DWORD>(15)) - 4;
    context->Eip = reinterpret_cast<DWORD>(&ResumeAfterFault);
#else
#error "unsupported processor"
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

__attribute__((noinline)) HRESULT CallEntryPointGuarded(ModuleEntryPoint entry) {
    volatile HRESULT status = E_UNEXPECTED;
    g_previousFilter = SetUnhandledExceptionFilter(FaultFilter);
    if (__builtin_setjmp(g_resumePoint) == 0) {
        g_guardedThread = GetCurrentThreadId();
        status = entry();
    }
    g_guardedThread = 0;
    SetUnhandledExceptionFilter(g_previousFilter);
    g_previousFilter = nullptr;
    return status;
}
