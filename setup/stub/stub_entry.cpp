// The setup stub: the start of a setup file that package-make made (a parent
// downloads and opens it). It finds the package's archive in its own file,
// checks its digest, extracts it into a private folder under
// %SystemRoot%\Temp, runs the package's uninstall.exe -install there with the
// switches it was given, waits for it, removes the folder and ends with the
// install's exit code. It shows nothing of its own on the clean path.
#include <windows.h>

#include "cabinet_extraction.h"
#include "own_archive.h"
#include "private_folder.h"
#include "stub_run.h"
#include "system_dlls.h"
#include "wide_text.h"
#include "win32/handles.h"

extern "C" int WinMainCRTStartup();

// The program's entry point (the link names it): the DLL search is restricted
// before any other code runs, as in uninstall.exe (setup/entry.cpp).
extern "C" int RestrictedStartup() {
    RestrictDllSearch();
    return WinMainCRTStartup();
}

namespace {

constexpr char kDamaged[] = "The setup file is damaged. Download it again.";

// Runs `program` with `arguments` and waits for it: its exit code. Its
// working folder is the system folder: neither the downloads folder, where
// others may put DLLs that the programs it starts would look for there, nor
// the private folder, which the programs it leaves running (the browser)
// would keep from being removed.
Outcome RunAndWait(const std::string& program, const std::string& arguments, DWORD& exitCode) {
    WideText commandLine("\"" + program + "\"" + arguments);
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Outcome::Failure(length ? ERROR_BUFFER_OVERFLOW : GetLastError());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(WideText(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, system,
                        &startup, &started))
        return Outcome::LastError();
    UniqueKernelHandle process(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
    // The install has its own bounds; the parent may take as long as he likes with its questions.
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.get(), &exitCode))
        return Outcome::LastError();
    return Outcome();
}

// Extracts and installs from the private folder `folder`: the install's exit code, or the stub's.
int InstallFrom(const StubRun& run, const std::string& archive, const std::string& folder) {
    const Extraction extraction = ExtractCabinet(archive, folder);
    if (!extraction.outcome) {
        TellFailure(run, "extract", extraction.step + " into " + folder, StubFailureText(extraction.outcome),
                    "Setup could not unpack its files (" + extraction.step + "). " + StubFailureText(extraction.outcome));
        return kFilesNotExtracted;
    }
    LogStubStep(run, "extract", std::to_string(extraction.files) + " files into " + folder, "ok");
    std::string arguments = " -install";
    if (run.silent) arguments += " -silent";
    if (!run.logFile.empty()) arguments += " -log \"" + run.logFile + "\"";
    DWORD exitCode = 0;
    const std::string program = folder + "uninstall.exe";
    if (const Outcome ran = RunAndWait(program, arguments, exitCode); !ran) {
        TellFailure(run, "install", program + arguments, StubFailureText(ran),
                    "Setup could not start " + program + ". " + StubFailureText(ran));
        return kInstallNotStarted;
    }
    LogStubStep(run, "install", program + arguments, "exit code " + std::to_string(exitCode));
    return static_cast<int>(exitCode);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const StubRun run = ReadStubRun();
    const OwnArchive archive = ReadOwnArchive(run.setupFile);
    if (archive.bytes.empty()) {
        const std::string why = archive.read ? archive.damage : StubFailureText(archive.read);
        TellFailure(run, "archive", run.setupFile, "damaged: " + why, kDamaged);
        return kSetupFileDamaged;
    }
    const PrivateFolder folder = MakePrivateFolder();
    if (!folder.made) {
        TellFailure(run, "folder", "a private folder under %SystemRoot%\\Temp", StubFailureText(folder.made),
                    "Setup could not make a folder for its files. " + StubFailureText(folder.made));
        return kFilesNotExtracted;
    }
    const int exitCode = InstallFrom(run, archive.bytes, folder.path);
    bool handed = false;
    int waitedMs = 0;
    const std::string refused = RemovePrivateFolder(folder.path, handed, waitedMs);
    if (!refused.empty()) {
        TellFailure(run, "remove folder", folder.path, "failed: " + refused + " stays",
                    "Setup could not remove its folder " + folder.path + ". Delete it by hand.");
    } else {
        LogStubStep(run, "remove folder", folder.path,
                    (handed ? std::string("what is in use goes at the next start") : std::string("gone")) +
                        (waitedMs ? " (after " + std::to_string(waitedMs) + " ms for files in use)" : ""));
    }
    return exitCode;
}
