#include "stub_run.h"

#include <windows.h>

#include "context.h"
#include "log_file.h"
#include "wide_text.h"

namespace {

constexpr char kJob[] = "setup file";

// A warning box without an owner window. user32.dll (a known DLL, mapped
// from the system folder) is loaded only for it, after the DLL search is
// restricted: Wine's user32.dll imports version.dll, so a static import would
// have Wine load a version.dll beside the setup file as the process starts
// (Windows' user32.dll does not import it). On the clean path nothing loads it.
void ShowWarning(const std::string& text) {
    using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    const auto messageBox =
        reinterpret_cast<MessageBoxFunction>(reinterpret_cast<void*>(user32 ? GetProcAddress(user32, "MessageBoxW") : nullptr));
    if (messageBox) messageBox(nullptr, WideText(text).c_str(), L"Setup", MB_OK | MB_ICONWARNING);
}

bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\\\");
}

}  // namespace

StubRun ReadStubRun() {
    const CommandLine commandLine = ReadCommandLine();
    StubRun run;
    run.setupFile = commandLine.Argument(0);
    run.setupFolder = run.setupFile.substr(0, run.setupFile.find_last_of('\\') + 1);
    std::string unknown;
    for (size_t k = 1; k < commandLine.arguments.size(); ++k) {
        const std::string& argument = commandLine.arguments[k];
        if (argument == "-silent") {
            run.silent = true;
        } else if (argument == "-log" && k + 1 < commandLine.arguments.size()) {
            const std::string& path = commandLine.arguments[++k];
            if (IsAbsolutePath(path))
                run.logFile = path;
            else if (path.starts_with("\\"))
                run.logFile = run.setupFolder.substr(0, 2) + path;
            else
                run.logFile = run.setupFolder + path;
        } else {
            unknown += unknown.empty() ? argument : " " + argument;
        }
    }
    LogStubStep(run, "start", run.setupFile + (run.silent ? " -silent" : ""), "ok");
    if (!unknown.empty()) LogStubStep(run, "switch", unknown, "unknown to the setup file: passed over");
    return run;
}

void LogStubStep(const StubRun& run, std::string_view step, std::string_view detail, std::string_view outcome) {
    AppendLogLine(run.logFile, kJob, step, {detail}, outcome);
}

void TellFailure(const StubRun& run, std::string_view step, std::string_view detail, std::string_view outcome,
                 const std::string& message) {
    LogStubStep(run, step, detail, outcome);
    if (!run.silent) ShowWarning(message);
}

std::string StubFailureText(Outcome outcome) { return FailureText(outcome.Error()); }
