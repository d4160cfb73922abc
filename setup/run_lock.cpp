#include "run_lock.h"

#include <windows.h>

#include <cstring>

#include "core/path_text.h"
#include "core/run_lock_rules.h"
#include "folder_security.h"
#include "setup_log.h"
#include "wide_text.h"

namespace {

using WidePath = WCHAR[MAX_PATH];

// How often a run waiting for the lock asks again.
constexpr DWORD kRetryMs = 100;
// A lock being let go answers "access denied" for a moment (its deletion is
// pending); any longer, the refusal is meant.
constexpr DWORD kDeletePendingMs = 2000;
// How long a job's end waits for the registrations it started.
constexpr DWORD kStartedRegistrationsWaitMs = 30000;

// Why the folder cannot hold the lock, read through a handle on it: others
// than administrators own it or may write there (OthersCanChangeFolder);
// nullptr when it can.
const char* WhyFolderCannotHoldLock(const WCHAR* folder) {
    const UniqueFileHandle opened(CreateFileW(folder, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened) return "it cannot be read";
    return OthersCanChangeFolder(opened.get(), FolderRole::Tree)
               ? "others than the system and the administrators own it or may write there"
               : nullptr;
}

// The final path of the first `length` characters of `path` into `resolved`;
// its length, 0 when it cannot be opened or resolves beyond MAX_PATH.
DWORD FinalPathOf(const WCHAR* path, size_t length, WCHAR (&resolved)[MAX_PATH]) {
    WidePath name = {};
    if (length >= MAX_PATH) return 0;
    memcpy(name, path, length * sizeof(WCHAR));
    const UniqueFileHandle opened(CreateFileW(name, FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const DWORD got =
        opened ? GetFinalPathNameByHandleW(opened.get(), resolved, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) : 0;
    return got < MAX_PATH ? got : 0;
}

// `text` (`length` characters) upper-cased by the system's rule, as UTF-8.
std::string UpperCased(WCHAR* text, size_t length) {
    CharUpperBuffW(text, static_cast<DWORD>(length));
    return Utf8(std::wstring_view(text, length));
}

}  // namespace

std::string ResolvedFolderKey(const std::string& folder) {
    WidePath full = {};
    const DWORD length = GetFullPathNameW(WideText(folder).c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        WideText given(folder);
        return UpperCased(given.data(), given.size());
    }
    // The folder without its trailing backslash, which would lead through a
    // link; then each folder above it in turn, until one exists.
    size_t end = length;
    while (end > 0 && full[end - 1] == L'\\') --end;
    for (;;) {
        // A drive's root keeps its backslash ("C:" names the drive's current folder).
        const size_t open = end == 2 && full[1] == L':' ? 3 : end;
        WidePath resolved = {};
        if (const DWORD got = FinalPathOf(full, open, resolved)) {
            WCHAR joined[2 * MAX_PATH] = {};
            memcpy(joined, resolved, got * sizeof(WCHAR));
            size_t size = got;
            size_t rest = end;
            if (size > 0 && joined[size - 1] == L'\\' && rest < length && full[rest] == L'\\') ++rest;
            memcpy(joined + size, full + rest, (length - rest) * sizeof(WCHAR));
            return UpperCased(joined, size + length - rest);
        }
        size_t cut = end;
        while (cut > 0 && full[cut - 1] != L'\\') --cut;
        if (cut <= 1) return UpperCased(full, length);
        end = cut - 1;
    }
}

FolderLock LockInstallFolder(const std::string& folder, unsigned long waitMs) {
    FolderLock lock;
    WidePath windows = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        lock.why = "the Windows folder is unknown";
        return lock;
    }
    lock.why = IncludeBackslash(Utf8(std::wstring_view(windows, length))) + RunLockFileName(ResolvedFolderKey(folder));
    if (const char* why = WhyFolderCannotHoldLock(windows)) {
        lock.why += std::string(": the folder cannot hold it: ") + why;
        return lock;
    }
    const WideText path(lock.why);
    const ULONGLONG started = GetTickCount64();
    for (;;) {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr);
        const DWORD error = GetLastError();
        lock.file.reset(file);
        if (lock.file) {
            lock.state = LockState::Held;
            return lock;
        }
        const ULONGLONG waited = GetTickCount64() - started;
        if (error == ERROR_SHARING_VIOLATION) {
            if (waited >= waitMs) {
                lock.state = LockState::Taken;
                return lock;
            }
        } else if (error != ERROR_ACCESS_DENIED || waited >= kDeletePendingMs) {
            lock.why += ": " + FailureText(error);
            return lock;
        }
        Sleep(kRetryMs);
    }
}

JobLock::JobLock(JobRun& job) : job_(job), lock_(LockInstallFolder(job.context.installFolder, 0)) {
    const SetupContext& context = job.context;
    const bool taken = lock_.state == LockState::Taken;
    LogStep(context, "run lock", {lock_.why},
            *this ? "held" : taken ? "taken by another setup of the install folder: the job ends"
                                   : "cannot be made: the job ends");
    if (!*this)
        Warn(job, "Setup of " + context.barName +
                      (taken ? " is already running. Finish it, then try again."
                             : " cannot make sure that no other setup of it runs. Try again later."));
}

JobLock::~JobLock() {
    if (lock_.file) WaitForStartedRegistrations(job_);
}

void WaitForStartedRegistrations(JobRun& job) {
    std::vector<UniqueKernelHandle>& started = job.startedRegistrations;
    if (started.empty()) return;
    const ULONGLONG deadline = GetTickCount64() + kStartedRegistrationsWaitMs;
    bool ended = true;
    for (const UniqueKernelHandle& process : started) {
        const ULONGLONG now = GetTickCount64();
        ended = WaitForSingleObject(process.get(), now < deadline ? static_cast<DWORD>(deadline - now) : 0) ==
                    WAIT_OBJECT_0 && ended;
    }
    LogStep(job.context, "started commands", {"the bundle's registration commands"},
            ended ? "ended" : "some still run after 30 s: the job goes on");
    started.clear();
}
