#include "registration.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "../win32/handles.h"
#include "core/bundle_list.h"
#include "core/path_text.h"
#include "environment.h"
#include "registry.h"

namespace {

const char kScannerClassKey[] = "CLSID\\{1E588056-8F3C-4D2F-AA2A-32AA506F6E29}\\InprocServer32";
const char kScannerFileName[] = "tivra.dll";

std::string ScannerMarkerKey() { return "tivra\\" + g_setup.moduleKey; }

std::string RegisterParameters(const std::string& path) { return " -s \"" + path + "\""; }
std::string UnregisterParameters(const std::string& path) { return " -s -u \"" + path + "\""; }

// ---- calling an entry point that may raise an error -----------------------
//
// A module's registration entry point is outside code: should it raise an error
// that it does not handle itself, the program must report a failed
// registration and go on, with the module unloaded. While the call runs, an
// unhandled exception is sent to FaultFilter, which resumes the thread in
// ResumeAfterFault; that returns to the call site through the jump buffer.

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

void* g_resumePoint[5];
volatile bool g_callGuarded = false;

[[noreturn]] __attribute__((noinline)) void ResumeAfterFault() { __builtin_longjmp(g_resumePoint, 1); }

LONG WINAPI FaultFilter(EXCEPTION_POINTERS* exception) {
    if (!g_callGuarded) return EXCEPTION_CONTINUE_SEARCH;
    g_callGuarded = false;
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

// The entry point's status; E_UNEXPECTED when it raised an error.
__attribute__((noinline)) HRESULT CallGuarded(EntryPoint entry) {
    volatile HRESULT status = E_UNEXPECTED;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(FaultFilter);
    if (__builtin_setjmp(g_resumePoint) == 0) {
        g_callGuarded = true;
        status = entry();
    }
    g_callGuarded = false;
    SetUnhandledExceptionFilter(previous);
    return status;
}

bool CallModuleEntryPoint(const std::string& path, const char* entryName) {
    UniqueModule module(LoadLibraryA(path.c_str()));
    if (!module) return false;
    auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module.get(), entryName)));
    if (!entry) return false;
    return CallGuarded(entry) == S_OK;
}

// ---- the bundle list --------------------------------------------------------

std::string BundleFolder() { return g_setup.programFolder + "Cache\\"; }

// The whole file into `contents`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents) {
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    contents.clear();
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return false;
        if (got == 0) return true;
        contents.append(buffer, got);
    }
}

// Calls `act(line, modulePath)` for each line of the bundle list, in file order.
template <typename Act>
void ForEachBundleLine(Act act) {
    const std::string listPath = BundleFolder() + "bundle.cfg";
    if (!IsFile(listPath)) return;
    std::string text;
    if (!ReadWholeFile(listPath, text)) return;
    for (const BundleLine& line : ParseBundleList(text)) act(line, BundleFolder() + line.moduleFileName);
}

// The longest command line the system starts: 32,767 characters with its end.
constexpr size_t kLongestCommandLine = 32766;

// Starts the command made from `commandTemplate`, unless it cannot be made.
// A command too long for a command line is not started: the system refuses it,
// and Wine would start it cut short.
void StartBundleCommand(std::string_view commandTemplate, const std::string& modulePath) {
    if (commandTemplate.empty()) return;
    std::optional<std::string> command = FormatBundleCommand(commandTemplate, modulePath);
    if (command && !command->empty() && command->size() <= kLongestCommandLine) WinExec(command->c_str(), SW_SHOW);
}

}  // namespace

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateFolderTree(const std::string& folder) {
    // Each parent in turn, from the first name after the root; existing ones
    // simply refuse to be created again.
    const std::string path = IncludeBackslash(folder);
    for (size_t pos = path.find('\\'); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == ':' || part.back() == '\\') continue;
        if (!IsFolder(part)) CreateDirectoryA(part.c_str(), nullptr);
    }
}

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

bool RegisterModule(const std::string& path) { return CallModuleEntryPoint(path, "DllRegisterServer"); }

bool UnregisterModule(const std::string& path) { return CallModuleEntryPoint(path, "DllUnregisterServer"); }

std::string GetFileVersionText(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<char> resource(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, resource.data())) return {};
    void* block = nullptr;
    UINT blockSize = 0;
    if (!VerQueryValueA(resource.data(), "\\", &block, &blockSize) || !block ||
        blockSize < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
    return FormatVersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

void RegisterBundle() {
    ForEachBundleLine([](const BundleLine& line, const std::string& modulePath) {
        if (line.commandTemplate == kNothingToRunTemplate) return;
        StartBundleCommand(line.commandTemplate, modulePath);
    });
}

void UnregisterBundle() {
    ForEachBundleLine([](const BundleLine& line, const std::string& modulePath) {
        if (line.commandTemplate == kStandardRegisterTemplate)
            StartBundleCommand(kStandardUnregisterTemplate, modulePath);
    });
}

void InstallScannerModule() {
    const std::string source = g_setup.installFolder + "Cache\\" + kScannerFileName;
    if (!IsFile(source)) return;
    const std::string folder = IncludeBackslash(GetCommonFilesFolder()) + "scanner\\";
    if (!IsFolder(folder)) CreateFolderTree(folder);
    const std::string target = folder + kScannerFileName;

    // A registered scanner whose installed copy is newer stays as it is.
    if (!ReadClassesValue(kScannerClassKey, "").empty() &&
        CompareVersionText(GetFileVersionText(target), GetFileVersionText(source)) > 0)
        return;
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) return;
    if (RunHiddenAndWait("regsvr32.exe", RegisterParameters(target)) == 0)
        WriteClassesValue(ScannerMarkerKey(), "", target);
}

void UnregisterScannerModule() {
    const std::string path = ReadClassesValue(ScannerMarkerKey(), "");
    if (path.empty() || !IsFile(path)) return;
    DeleteKeyTree(HKEY_CLASSES_ROOT, ScannerMarkerKey());
    if (RunHiddenAndWait("regsvr32.exe", UnregisterParameters(path)) == 0) DeleteFileA(path.c_str());
}
