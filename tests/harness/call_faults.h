// Faults landed at a chosen system call of a program under test: the program
// runs under this process as its debugger, with a breakpoint on each watched
// function. Only calls made by the program's own image count (the system's
// DLLs calling each other inside do not), so the n-th call is the n-th step
// the program itself took. At the chosen call the program is either killed
// hard (TerminateProcess: nothing of its own shutdown runs) just before the
// call or just after it returns, or the call is refused: it returns at once
// with the function's failure result and ERROR_ACCESS_DENIED, as a guarded
// key or a read-only medium would answer. Refused for good, every call of the
// same function on the same thing (its text argument) is refused, as a
// guarded key or a file that stays in use would refuse every run.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace harness {

// Held: the program stands at the chosen call while the test acts (the
// run's `whileHeld`), then the call goes on as it would.
enum class CallFault { None, Refuse, KillBefore, KillAfter, RefuseForGood, Held };
const char* CallFaultName(CallFault fault);

// What a watched function gives back when it is refused.
enum class FailureResult {
    Status,        // returns ERROR_ACCESS_DENIED (the registry's functions)
    False,         // returns FALSE / NULL and sets the last error
    SmallNumber,   // returns 5, the "access denied" of WinExec and ShellExecute
    Hresult,       // returns E_ACCESSDENIED (COM's functions)
};

struct WatchedFunction {
    const char* module;   // "advapi32.dll"
    const char* name;     // "RegSetValueExW"
    int argumentCount;    // what a refusal pops off a 32-bit stdcall stack
    FailureResult failure;
    // The argument (from 1) whose text names what the call acts on; 0 for
    // none; -1 for the parameters of the SHELLEXECUTEINFO it is given. A
    // function whose name ends in W takes UTF-16 texts (given as UTF-8).
    int textArgument;
};

// Every function by which the setup program changes the system: the registry,
// files and folders, the programs it starts, the modules it loads to call
// their entry points, requests and cookies.
const std::vector<WatchedFunction>& SystemChangingFunctions();

struct WatchedCall {
    std::string function;
    std::string detail;  // the first text argument where the function has one, else ""
};

struct FaultRun {
    RunResult run;
    std::vector<WatchedCall> calls;  // the program's watched calls, up to where it ended
    bool landed = false;             // the fault was made at the chosen call
};

// Runs `commandLine` as RunProgram does (dialogs answered by `handler`), and
// lands `fault` at the `callIndex`-th (from 1) watched call of the program.
// With CallFault::None it only records the calls. `whileHeld`, when given,
// runs while the program stands at the chosen call, before the fault lands
// there (its time does not count against `timeoutMs`): so a test acts at
// that very step of the program, with nothing of the program running.
FaultRun RunWithCallFault(const std::string& commandLine, const DialogHandler& handler,
                          const std::vector<WatchedFunction>& watched, CallFault fault, size_t callIndex,
                          DWORD timeoutMs = 60000, const std::function<void()>& whileHeld = {});

// Runs `commandLine` as RunWithCallFault does, refusing every watched call of
// `refused.function` whose detail is `refused.detail` (for a function without
// a text argument: every call of it). `landed` tells whether one was refused.
// `folder`: its working folder (empty: this process's).
FaultRun RunRefusingForGood(const std::string& commandLine, const DialogHandler& handler,
                            const std::vector<WatchedFunction>& watched, const WatchedCall& refused,
                            DWORD timeoutMs = 60000, const std::string& folder = "");

}  // namespace harness
