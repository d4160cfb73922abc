#include "call_faults.h"

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "../../win32/handles.h"
#include "started_programs.h"

namespace harness {

namespace {

constexpr BYTE kBreakpointInstruction = 0xCC;
constexpr DWORD kTrapFlag = 0x100;
constexpr DWORD kKilledExitCode = 0xDEAD;

#ifdef _WIN64
constexpr size_t kLastErrorOffsetInTeb = 0x68;
#else
constexpr size_t kLastErrorOffsetInTeb = 0x34;
#endif

struct ThreadBasicInformation {
    LONG exitStatus;
    void* tebBaseAddress;
    void* clientId[2];
    ULONG_PTR affinityMask;
    LONG priority;
    LONG basePriority;
};
using QueryThreadInformation = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

// A watched function's entry in the program under test. The system's DLLs
// lie at the same address in every process of a prefix, which Breakpoints
// checks by comparing the first bytes of each entry in both processes.
struct Breakpoint {
    const WatchedFunction* function;
    BYTE original;
    ULONG_PTR moduleBase;  // where its DLL lies in the program
    bool armed;            // its DLL is loaded in the program and the breakpoint set
    ULONG_PTR localEntry;  // where the function lies in this process
};

template <typename T>
T ReadRemote(HANDLE process, ULONG_PTR address) {
    T value{};
    SIZE_T read = 0;
    ReadProcessMemory(process, reinterpret_cast<const void*>(address), &value, sizeof value, &read);
    return value;
}

// A text argument: ANSI for an "A" function, UTF-16 (given here as UTF-8)
// for a "W" one.
std::string ReadRemoteText(HANDLE process, ULONG_PTR address, bool wide) {
    std::string text;
    if (!wide) {
        for (size_t i = 0; address && i < 300; ++i) {
            const char c = ReadRemote<char>(process, address + i);
            if (!c) break;
            text += c;
        }
        return text;
    }
    std::wstring wideText;
    for (size_t i = 0; address && i < 300; ++i) {
        const wchar_t c = ReadRemote<wchar_t>(process, address + 2 * i);
        if (!c) break;
        wideText += c;
    }
    if (wideText.empty()) return text;
    const int length = WideCharToMultiByte(CP_UTF8, 0, wideText.data(), static_cast<int>(wideText.size()), nullptr,
                                           0, nullptr, nullptr);
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    WideCharToMultiByte(CP_UTF8, 0, wideText.data(), static_cast<int>(wideText.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

bool TakesWideText(const WatchedFunction& function) {
    const std::string name = function.name;
    return !name.empty() && name.back() == 'W';
}

void WriteRemoteByte(HANDLE process, ULONG_PTR address, BYTE value) {
    SIZE_T written = 0;
    if (!WriteProcessMemory(process, reinterpret_cast<void*>(address), &value, 1, &written) || written != 1)
        throw std::runtime_error("cannot write into the program under test");
    FlushInstructionCache(process, reinterpret_cast<void*>(address), 1);
}

void SetInstructionPointer(CONTEXT& context, ULONG_PTR address) {
#ifdef _WIN64
    context.Rip = address;
#else
    context.Eip = static_cast<DWORD>(address);
#endif
}

ULONG_PTR StackPointer(const CONTEXT& context) {
#ifdef _WIN64
    return context.Rsp;
#else
    return context.Esp;
#endif
}

// Argument `index` (from 1) at a function's first instruction.
ULONG_PTR Argument(HANDLE process, const CONTEXT& context, int index) {
#ifdef _WIN64
    switch (index) {
    case 1: return context.Rcx;
    case 2: return context.Rdx;
    case 3: return context.R8;
    case 4: return context.R9;
    default: return ReadRemote<ULONG_PTR>(process, context.Rsp + 8 * index);
    }
#else
    return ReadRemote<DWORD>(process, context.Esp + 4 * index);
#endif
}

std::string CallDetail(HANDLE process, const CONTEXT& context, const WatchedFunction& function) {
    const bool wide = TakesWideText(function);
    if (function.textArgument > 0)
        return ReadRemoteText(process, Argument(process, context, function.textArgument), wide);
    if (function.textArgument < 0) {
        const ULONG_PTR info = Argument(process, context, 1);
        static_assert(offsetof(SHELLEXECUTEINFOA, lpParameters) == offsetof(SHELLEXECUTEINFOW, lpParameters));
        return ReadRemoteText(process, ReadRemote<ULONG_PTR>(process, info + offsetof(SHELLEXECUTEINFOW, lpParameters)),
                              wide);
    }
    return "";
}

// Makes the call return at once, failed, as if the system had refused it.
void ReturnRefused(HANDLE process, HANDLE thread, CONTEXT& context, const WatchedFunction& function) {
    const ULONG_PTR returnAddress = ReadRemote<ULONG_PTR>(process, StackPointer(context));
    ULONG_PTR result = 0;
    if (function.failure == FailureResult::Status || function.failure == FailureResult::SmallNumber)
        result = ERROR_ACCESS_DENIED;
    else if (function.failure == FailureResult::Hresult)
        result = static_cast<ULONG>(E_ACCESSDENIED);
#ifdef _WIN64
    context.Rax = result;
    context.Rsp += 8;
#else
    context.Eax = static_cast<DWORD>(result);
    context.Esp += 4 + 4 * function.argumentCount;
#endif
    SetInstructionPointer(context, returnAddress);
    if (function.failure == FailureResult::False || function.failure == FailureResult::SmallNumber) {
        static const auto query = reinterpret_cast<QueryThreadInformation>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
        ThreadBasicInformation information{};
        if (query && query(thread, 0, &information, sizeof information, nullptr) == 0) {
            const DWORD error = ERROR_ACCESS_DENIED;
            WriteProcessMemory(process,
                               static_cast<BYTE*>(information.tebBaseAddress) + kLastErrorOffsetInTeb, &error,
                               sizeof error, nullptr);
        }
    }
}

// Answers the program's dialogs on a thread of its own, so that a dialog
// message never waits on a program that stands at a breakpoint.
class DialogWatcher {
public:
    DialogWatcher(DWORD processId, const DialogHandler& handler, std::vector<Dialog>& seen)
        : thread_([this, processId, &handler, &seen] { Watch(processId, handler, seen); }) {}
    ~DialogWatcher() {
        stop_ = true;
        thread_.join();
    }

private:
    void Watch(DWORD processId, const DialogHandler& handler, std::vector<Dialog>& seen) {
        std::set<HWND> answered;
        while (!stop_) {
            Sleep(25);
            for (HWND window : TopLevelDialogsOf(processId)) {
                if (!answered.insert(window).second) continue;
                Dialog dialog = DescribeDialog(window);
                seen.push_back(dialog);
                if (handler) handler(dialog);
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

const char* CallFaultName(CallFault fault) {
    switch (fault) {
    case CallFault::None: return "none";
    case CallFault::Refuse: return "refused";
    case CallFault::KillBefore: return "killed before";
    case CallFault::KillAfter: return "killed after";
    case CallFault::RefuseForGood: return "refused for good";
    case CallFault::Held: return "held";
    }
    return "?";
}

const std::vector<WatchedFunction>& SystemChangingFunctions() {
    static const std::vector<WatchedFunction> functions = {
        {"advapi32.dll", "RegCreateKeyExW", 9, FailureResult::Status, 2},
        {"advapi32.dll", "RegSetValueExW", 6, FailureResult::Status, 2},
        {"advapi32.dll", "RegDeleteValueW", 2, FailureResult::Status, 2},
        {"advapi32.dll", "RegDeleteKeyW", 2, FailureResult::Status, 2},
        {"kernel32.dll", "CreateDirectoryW", 2, FailureResult::False, 1},
        {"kernel32.dll", "CopyFileW", 3, FailureResult::False, 2},
        {"kernel32.dll", "DeleteFileW", 1, FailureResult::False, 1},
        {"kernel32.dll", "MoveFileExW", 3, FailureResult::False, 1},
        {"kernel32.dll", "SetFileAttributesW", 2, FailureResult::False, 1},
        {"kernel32.dll", "WritePrivateProfileStringW", 4, FailureResult::False, 2},
        {"kernel32.dll", "SetFileInformationByHandle", 4, FailureResult::False, 0},
        {"kernel32.dll", "RemoveDirectoryW", 1, FailureResult::False, 1},
        // The toolbar's modules, and the system DLLs loaded by full path when first used.
        {"kernel32.dll", "LoadLibraryExW", 3, FailureResult::False, 1},
        // The bundle's commands.
        {"kernel32.dll", "CreateProcessW", 10, FailureResult::False, 2},
        {"shell32.dll", "ShellExecuteExW", 1, FailureResult::False, -1},
        {"shell32.dll", "ShellExecuteW", 6, FailureResult::SmallNumber, 3},
        {"wininet.dll", "HttpSendRequestA", 5, FailureResult::False, 0},
        {"wininet.dll", "InternetSetCookieA", 3, FailureResult::False, 2},
    };
    return functions;
}

namespace {

// What the debugger knows of one run of the program between two debug events.
struct DebugSession {
    CallFault fault = CallFault::None;
    size_t callIndex = 0;                // the chosen call (from 1), for a fault other than RefuseForGood
    const WatchedCall* refusedForGood = nullptr;
    const std::function<void()>* whileHeld = nullptr;  // runs at the chosen call, or null
    std::map<ULONG_PTR, Breakpoint> breakpoints;  // by the entry's address
    HANDLE process = nullptr;
    std::map<DWORD, HANDLE> threads;
    ULONG_PTR imageStart = 0;  // the program's own image
    ULONG_PTR imageEnd = 0;
    bool armed = false;        // the loader's first breakpoint passed, the breakpoints set
    bool killed = false;
    ULONG_PTR killAt = 0;                       // the return address of the chosen call
    std::map<DWORD, ULONG_PTR> rearmAfterStep;  // thread -> breakpoint to put back
    DWORD startedAt = 0;                        // GetTickCount() at the start
    DWORD lastEventAt = 0;                      // ... at the last debug event
    DWORD lastEventCode = 0;
    DWORD endedAt = 0;                          // ... when the bound ran out and the program was ended
    FaultRun result;
};

// Where each watched function starts, as this process sees it.
std::map<ULONG_PTR, Breakpoint> WatchedEntries(const std::vector<WatchedFunction>& watched) {
    std::map<ULONG_PTR, Breakpoint> breakpoints;
    for (const WatchedFunction& function : watched) {
        HMODULE module = LoadLibraryA(function.module);
        FARPROC entry = module ? GetProcAddress(module, function.name) : nullptr;
        if (!entry) throw std::runtime_error(std::string("no function ") + function.name);
        breakpoints[reinterpret_cast<ULONG_PTR>(entry)] = {&function, 0, reinterpret_cast<ULONG_PTR>(module), false,
                                                           reinterpret_cast<ULONG_PTR>(entry)};
    }
    return breakpoints;
}

// Sets the breakpoints of the functions of the DLL at `moduleBase` (every
// loaded DLL's when 0). The program loads some DLLs only when it first needs
// them: theirs are set when the DLL arrives.
void ArmBreakpoints(DebugSession& session, ULONG_PTR moduleBase) {
    for (auto& [address, breakpoint] : session.breakpoints) {
        if (breakpoint.armed || (moduleBase && breakpoint.moduleBase != moduleBase)) continue;
        if (!moduleBase && ReadRemote<WORD>(session.process, breakpoint.moduleBase) != IMAGE_DOS_SIGNATURE) continue;
        breakpoint.original = ReadRemote<BYTE>(session.process, address);
        if (breakpoint.original != *reinterpret_cast<const BYTE*>(breakpoint.localEntry))
            throw std::runtime_error(std::string(breakpoint.function->name) +
                                     " lies elsewhere in the program under test");
        WriteRemoteByte(session.process, address, kBreakpointInstruction);
        breakpoint.armed = true;
    }
}

// The fault's kill: hard, once.
void Kill(DebugSession& session) {
    if (session.killed) return;
    TerminateProcess(session.process, kKilledExitCode);
    session.killed = true;
    session.result.landed = true;
}

const char* DebugEventName(DWORD code) {
    switch (code) {
    case EXCEPTION_DEBUG_EVENT: return "exception";
    case CREATE_THREAD_DEBUG_EVENT: return "thread created";
    case CREATE_PROCESS_DEBUG_EVENT: return "process created";
    case EXIT_THREAD_DEBUG_EVENT: return "thread ended";
    case EXIT_PROCESS_DEBUG_EVENT: return "process ended";
    case LOAD_DLL_DEBUG_EVENT: return "DLL loaded";
    case UNLOAD_DLL_DEBUG_EVENT: return "DLL unloaded";
    case OUTPUT_DEBUG_STRING_EVENT: return "debug output";
    default: return "none";
    }
}

// What the program did last, for the report of a run that did not end.
std::string LastSteps(const DebugSession& session, DWORD now) {
    std::string text = "last debug event: " + std::string(DebugEventName(session.lastEventCode)) + ", " +
                       std::to_string((now - session.lastEventAt) / 1000) + " s before; last call of its own: ";
    const std::vector<WatchedCall>& calls = session.result.calls;
    text += calls.empty() ? std::string("none")
                          : "#" + std::to_string(calls.size()) + " " + calls.back().function + " " + calls.back().detail;
    return text;
}

// The run's bound: past it the program is ended through its handle, and the
// report says where it stood. A program that does not end then is left to the
// job's end, and the debugger detaches: true when the wait for events is over.
bool EndWhenOverdue(DebugSession& session, DWORD timeoutMs, DWORD processId) {
    constexpr DWORD kEndBoundMs = 10000;
    const DWORD now = GetTickCount();
    if (!session.endedAt) {
        if (now - session.startedAt <= timeoutMs) return false;
        session.result.run.timedOut = true;
        session.result.run.hang = "no end within " + std::to_string(timeoutMs / 1000) + " s; " +
                                  LastSteps(session, now) + "; the test's programs running: " +
                                  DescribeOwnedPrograms();
        TerminateProcess(session.process, kKilledExitCode);
        session.killed = true;
        session.endedAt = now;
        return false;
    }
    if (now - session.endedAt <= kEndBoundMs) return false;
    session.result.run.hang += "; it did not end when ended";
    DebugActiveProcessStop(processId);
    EndOwnedPrograms();
    return true;
}

// The program's process starts: where its own image lies, and its first thread.
void OnProcessCreated(DebugSession& session, const DEBUG_EVENT& event) {
    const auto base = reinterpret_cast<ULONG_PTR>(event.u.CreateProcessInfo.lpBaseOfImage);
    const auto dos = ReadRemote<IMAGE_DOS_HEADER>(session.process, base);
    const auto nt = ReadRemote<IMAGE_NT_HEADERS>(session.process, base + dos.e_lfanew);
    session.imageStart = base;
    session.imageEnd = base + nt.OptionalHeader.SizeOfImage;
    session.threads[event.dwThreadId] = event.u.CreateProcessInfo.hThread;
    if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
}

// The name a DLL of the program gives itself in its export directory ("" for none).
std::string RemoteDllName(HANDLE process, ULONG_PTR base) {
    if (ReadRemote<WORD>(process, base) != IMAGE_DOS_SIGNATURE) return {};
    const auto dos = ReadRemote<IMAGE_DOS_HEADER>(process, base);
    const auto nt = ReadRemote<IMAGE_NT_HEADERS>(process, base + dos.e_lfanew);
    const DWORD exports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
    if (!exports) return {};
    const auto directory = ReadRemote<IMAGE_EXPORT_DIRECTORY>(process, base + exports);
    return ReadRemoteText(process, base + directory.Name, false);
}

// A DLL that lies at another address in the program than in this process
// (one process had that place taken): its watched functions' breakpoints
// move with it, each at the same distance from the DLL's start.
void FollowMovedDll(DebugSession& session, ULONG_PTR base) {
    const std::string name = RemoteDllName(session.process, base);
    if (name.empty()) return;
    std::vector<std::pair<ULONG_PTR, Breakpoint>> moved;
    for (auto it = session.breakpoints.begin(); it != session.breakpoints.end();) {
        const Breakpoint& breakpoint = it->second;
        if (!breakpoint.armed && breakpoint.moduleBase != base && lstrcmpiA(name.c_str(), breakpoint.function->module) == 0) {
            Breakpoint follows = breakpoint;
            follows.moduleBase = base;
            moved.emplace_back(it->first - breakpoint.moduleBase + base, follows);
            it = session.breakpoints.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [address, breakpoint] : moved) session.breakpoints[address] = breakpoint;
}

// A DLL arrives: the breakpoints of its watched functions are set, once the first ones are.
void OnDllLoaded(DebugSession& session, const DEBUG_EVENT& event) {
    if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
    FollowMovedDll(session, reinterpret_cast<ULONG_PTR>(event.u.LoadDll.lpBaseOfDll));
    if (session.armed) ArmBreakpoints(session, reinterpret_cast<ULONG_PTR>(event.u.LoadDll.lpBaseOfDll));
}

// Whether the call just recorded is the one the fault is for.
bool IsChosenCall(const DebugSession& session) {
    const WatchedCall& call = session.result.calls.back();
    if (session.fault == CallFault::RefuseForGood)
        return call.function == session.refusedForGood->function && call.detail == session.refusedForGood->detail;
    return session.fault != CallFault::None && session.result.calls.size() == session.callIndex;
}

// Lands the fault at the chosen call, stopped at its entry; true when the
// call goes no further (the program is killed, or the call returns refused).
bool LandFault(DebugSession& session, HANDLE thread, CONTEXT& context, ULONG_PTR returnAddress,
               const WatchedFunction& function) {
    if (session.whileHeld && *session.whileHeld) {
        // The program's time stands still meanwhile: its bound starts again after.
        const DWORD heldAt = GetTickCount();
        (*session.whileHeld)();
        session.startedAt += GetTickCount() - heldAt;
    }
    switch (session.fault) {
    case CallFault::KillBefore:
        Kill(session);
        return true;
    case CallFault::Refuse:
    case CallFault::RefuseForGood:
        ReturnRefused(session.process, thread, context, function);
        SetThreadContext(thread, &context);
        session.result.landed = true;
        return true;
    case CallFault::KillAfter:
        // Killed when the call returns into the program.
        session.killAt = returnAddress;
        WriteRemoteByte(session.process, session.killAt, kBreakpointInstruction);
        return false;
    case CallFault::Held:
        session.result.landed = true;
        return false;
    case CallFault::None:
        return false;
    }
    return false;
}

// A watched function entered: the call is recorded when the program's own
// image made it, and met by the fault when it is the chosen one; otherwise the
// entry is stepped over, its original byte for one instruction, and the
// breakpoint put back after that step.
void OnWatchedEntry(DebugSession& session, DWORD threadId, HANDLE thread, ULONG_PTR address,
                    const Breakpoint& breakpoint) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    GetThreadContext(thread, &context);
    const ULONG_PTR returnAddress = ReadRemote<ULONG_PTR>(session.process, StackPointer(context));
    const WatchedFunction& function = *breakpoint.function;
    const bool fromProgram = returnAddress >= session.imageStart && returnAddress < session.imageEnd;
    if (fromProgram && !session.killed) {
        session.result.calls.push_back({function.name, CallDetail(session.process, context, function)});
        if (IsChosenCall(session) && LandFault(session, thread, context, returnAddress, function)) return;
    }
    WriteRemoteByte(session.process, address, breakpoint.original);
    SetInstructionPointer(context, address);
    context.EFlags |= kTrapFlag;
    SetThreadContext(thread, &context);
    session.rearmAfterStep[threadId] = address;
}

// Breakpoints and single steps of the debugger's own making are handled
// here; any other exception is the program's to handle.
DWORD OnException(DebugSession& session, const DEBUG_EVENT& event) {
    const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
    HANDLE thread = session.threads[event.dwThreadId];
    const auto address = reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_BREAKPOINT) {
        if (!session.armed) {
            // The loader's first breakpoint: the program's imports are bound.
            ArmBreakpoints(session, 0);
            session.armed = true;
            return DBG_CONTINUE;
        }
        if (session.killAt && address == session.killAt) {
            Kill(session);
            return DBG_CONTINUE;
        }
        const auto hit = session.breakpoints.find(address);
        if (hit != session.breakpoints.end()) {
            OnWatchedEntry(session, event.dwThreadId, thread, address, hit->second);
            return DBG_CONTINUE;
        }
    }
    const auto rearm = session.rearmAfterStep.find(event.dwThreadId);
    if (record.ExceptionCode == EXCEPTION_SINGLE_STEP && rearm != session.rearmAfterStep.end()) {
        WriteRemoteByte(session.process, rearm->second, kBreakpointInstruction);
        session.rearmAfterStep.erase(rearm);
        return DBG_CONTINUE;
    }
    return DBG_EXCEPTION_NOT_HANDLED;
}

// One debug event handled; how the program goes on from it.
DWORD OnDebugEvent(DebugSession& session, const DEBUG_EVENT& event) {
    switch (event.dwDebugEventCode) {
    case CREATE_PROCESS_DEBUG_EVENT:
        OnProcessCreated(session, event);
        break;
    case CREATE_THREAD_DEBUG_EVENT:
        session.threads[event.dwThreadId] = event.u.CreateThread.hThread;
        break;
    case EXIT_THREAD_DEBUG_EVENT:
        session.threads.erase(event.dwThreadId);
        break;
    case LOAD_DLL_DEBUG_EVENT:
        OnDllLoaded(session, event);
        break;
    case EXCEPTION_DEBUG_EVENT:
        return OnException(session, event);
    default:
        break;
    }
    return DBG_CONTINUE;
}

FaultRun RunUnderDebugger(const std::string& commandLine, const DialogHandler& handler,
                          const std::vector<WatchedFunction>& watched, CallFault fault, size_t callIndex,
                          const WatchedCall& refusedForGood, DWORD timeoutMs,
                          const std::function<void()>* whileHeld = nullptr, const std::string& folder = "") {
    DebugSession session;
    session.whileHeld = whileHeld;
    session.fault = fault;
    session.callIndex = callIndex;
    session.refusedForGood = &refusedForGood;
    session.breakpoints = WatchedEntries(watched);

    PROCESS_INFORMATION started{};
    if (!StartOwnedProgram(commandLine, folder, DEBUG_ONLY_THIS_PROCESS, started)) {
        session.result.run.hang = "did not start: error " + std::to_string(GetLastError());
        return std::move(session.result);
    }
    session.result.run.started = true;
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle mainThread(started.hThread);
    session.process = process.get();

    std::optional<DialogWatcher> watcher;
    watcher.emplace(started.dwProcessId, handler, session.result.run.dialogs);
    session.startedAt = session.lastEventAt = GetTickCount();
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 50)) {
            if (EndWhenOverdue(session, timeoutMs, started.dwProcessId)) break;
            continue;
        }
        session.lastEventAt = GetTickCount();
        session.lastEventCode = event.dwDebugEventCode;
        const DWORD continueStatus = OnDebugEvent(session, event);
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
    }
    watcher.reset();
    WaitForSingleObject(process.get(), 10000);
    GetExitCodeProcess(process.get(), &session.result.run.exitCode);
    return std::move(session.result);
}

}  // namespace

FaultRun RunWithCallFault(const std::string& commandLine, const DialogHandler& handler,
                          const std::vector<WatchedFunction>& watched, CallFault fault, size_t callIndex,
                          DWORD timeoutMs, const std::function<void()>& whileHeld) {
    return RunUnderDebugger(commandLine, handler, watched, fault, callIndex, {}, timeoutMs, &whileHeld);
}

FaultRun RunRefusingForGood(const std::string& commandLine, const DialogHandler& handler,
                            const std::vector<WatchedFunction>& watched, const WatchedCall& refused,
                            DWORD timeoutMs, const std::string& folder) {
    return RunUnderDebugger(commandLine, handler, watched, CallFault::RefuseForGood, 0, refused, timeoutMs, nullptr, folder);
}

}  // namespace harness
