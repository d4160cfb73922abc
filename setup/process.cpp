#include "process.h"

#include <windows.h>

#include <shellapi.h>

#include "win32/handles.h"

int RunHiddenAndWait(const std::string& program, const std::string& parameters) {
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof execute;
    // No error box of the shell's own: a program that cannot start only gives -1.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = nullptr;
    execute.lpVerb = "open";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.lpDirectory = "";
    execute.nShow = SW_HIDE;
    if (!ShellExecuteExA(&execute)) return -1;
    UniqueKernelHandle process(execute.hProcess);
    if (!process) return -1;
    DWORD waited;
    while ((waited = WaitForSingleObject(process.get(), 100)) == WAIT_TIMEOUT) {
    }
    DWORD exitCode = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process.get(), &exitCode)) return -1;
    return static_cast<int>(exitCode);
}

Outcome StartCommand(const std::string& command, int show) {
    if (command.empty()) return Outcome::Failure(ERROR_INVALID_PARAMETER);
    if (command.size() > kLongestCommandLine) return Outcome::Failure(ERROR_FILENAME_EXCED_RANGE);
    // WinExec answers 31 or less when the program did not start: the error.
    const UINT started = WinExec(command.c_str(), static_cast<UINT>(show));
    return started > 31 ? Outcome() : Outcome::Failure(started);
}

void ShellOpen(const char* verb, const std::string& file, const std::string& parameters, int show) {
    ShellExecuteA(nullptr, verb, file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, show);
}
