#include "process.h"

#include <windows.h>

#include <shellapi.h>

#include "wide_text.h"
#include "win32/handles.h"

namespace {

// The longest command line the system starts: 32,767 characters with its end.
constexpr size_t kLongestCommandLine = 32766;

}  // namespace

ProgramExit RunHiddenAndWait(const std::string& program, const std::string& parameters) {
    const WideText file(program);
    const WideText wideParameters(parameters);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // No error box of the shell's own: a program that cannot start only fails.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = nullptr;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.lpParameters = wideParameters.c_str();
    execute.lpDirectory = L"";
    execute.nShow = SW_HIDE;
    if (!ShellExecuteExW(&execute)) return {Outcome::LastError()};
    UniqueKernelHandle process(execute.hProcess);
    // The shell started the program through another (a DDE conversation): no process to wait for.
    if (!process) return {Outcome::Failure(ERROR_INVALID_HANDLE)};
    DWORD waited;
    while ((waited = WaitForSingleObject(process.get(), 100)) == WAIT_TIMEOUT) {
    }
    if (waited != WAIT_OBJECT_0) return {Outcome::LastError()};
    ProgramExit exit;
    exit.ran = Outcome::FromBool(GetExitCodeProcess(process.get(), &exit.code));
    return exit;
}

Outcome StartCommand(const std::string& command, int show, const std::string& program, UniqueKernelHandle* process) {
    WideText line(command);
    if (line.empty()) return Outcome::Failure(ERROR_INVALID_PARAMETER);
    if (line.size() > kLongestCommandLine) return Outcome::Failure(ERROR_FILENAME_EXCED_RANGE);
    // As WinExec starts a command (the program found by the system's search
    // for a command line, unless `program` names it), with wide characters
    // for any folder name.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION started{};
    const WideText application(program);
    if (!CreateProcessW(program.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started))
        return Outcome::LastError();
    CloseHandle(started.hThread);
    if (process)
        process->reset(started.hProcess);
    else
        CloseHandle(started.hProcess);
    return Outcome();
}
