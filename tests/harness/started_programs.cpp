#include "started_programs.h"

#include <tlhelp32.h>

#include <cstdio>
#include <map>

#include "../../win32/handles.h"
#include "harness.h"

namespace harness {

namespace {

// The test process is in the job itself, so that what the setup program's
// own code starts when a test calls it in process belongs to the job too; it
// is never counted or ended as one of the test's programs.
HANDLE TestJob() {
    static const HANDLE job = [] {
        // Wine starts the prefix's desktop program for the first process that
        // needs a desktop: it must not be a child of the job's.
        GetDesktopWindow();
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (!made || !AssignProcessToJobObject(made, GetCurrentProcess()))
            throw std::runtime_error("cannot make the test's job object: error " + std::to_string(GetLastError()));
        return made;
    }();
    return job;
}

std::map<DWORD, std::string> ProgramNamesById() {
    std::map<DWORD, std::string> names;
    UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) {
        snapshot.release();
        return names;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        names[entry.th32ProcessID] = Utf8(entry.szExeFile);
    return names;
}

bool NoOwnedProgramRuns(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!OwnedProgramIds().empty()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(25);
    }
    return true;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined.empty() ? "none" : joined;
}

// The job is made as the test program starts, before any test can start a
// program; what still runs when the test program ends is told and ended then,
// so that the next test program finds none of it.
struct JobOfTheTestProgram {
    JobOfTheTestProgram() { TestJob(); }
    ~JobOfTheTestProgram() {
        if (OwnedProgramIds().empty()) return;
        std::fprintf(stderr, "at the end of the test program, still running: %s; ended\n",
                     Joined(OwnedProgramsRunning()).c_str());
        EndOwnedPrograms();
    }
} jobOfTheTestProgram;

}  // namespace

bool StartOwnedProgram(const std::string& commandLine, const std::string& folder, DWORD creationFlags,
                       PROCESS_INFORMATION& started) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = Wide(commandLine);
    const std::wstring workingFolder = Wide(folder);
    // Suspended until it is in the job, so that nothing it starts escapes it.
    // A program started for debugging runs none of its own code before its
    // debugger takes the first debug event, which comes after the job: it is
    // not also started suspended (under Wine the two together now and then
    // hold the start for half a minute).
    const DWORD suspended = (creationFlags & (DEBUG_PROCESS | DEBUG_ONLY_THIS_PROCESS)) ? 0 : CREATE_SUSPENDED;
    // Under load Wine now and then fails a start with ERROR_INTERNAL_ERROR
    // before the program runs at all (seen with and without a job): that start
    // is told on stderr and made once more.
    const auto start = [&] {
        return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags | suspended, nullptr,
                              folder.empty() ? nullptr : workingFolder.c_str(), &startup, &started);
    };
    if (!start()) {
        if (GetLastError() != ERROR_INTERNAL_ERROR) return false;
        std::fprintf(stderr, "the system failed to start %s (error 1359); starting it once more\n", commandLine.c_str());
        line = Wide(commandLine);
        if (!start()) return false;
    }
    if (!AssignProcessToJobObject(TestJob(), started.hProcess)) {
        const DWORD error = GetLastError();
        TerminateProcess(started.hProcess, 0xDEAD);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        throw std::runtime_error("cannot put " + commandLine + " into the test's job: error " + std::to_string(error));
    }
    if (suspended && !(creationFlags & CREATE_SUSPENDED)) ResumeThread(started.hThread);
    return true;
}

std::vector<DWORD> OwnedProgramIds() {
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    std::vector<DWORD> found;
    if (!QueryInformationJobObject(TestJob(), JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) return found;
    for (DWORD index = 0; index < ids.list.NumberOfProcessIdsInList; ++index)
        if (ids.list.ProcessIdList[index] != GetCurrentProcessId())
            found.push_back(static_cast<DWORD>(ids.list.ProcessIdList[index]));
    return found;
}

std::vector<std::string> OwnedProgramsRunning() {
    const std::map<DWORD, std::string> names = ProgramNamesById();
    std::vector<std::string> running;
    for (DWORD id : OwnedProgramIds()) {
        const auto name = names.find(id);
        running.push_back((name == names.end() ? std::string("?") : name->second) + " (pid " + std::to_string(id) +
                          ")");
    }
    return running;
}

std::string DescribeOwnedPrograms() { return Joined(OwnedProgramsRunning()); }

void EndOwnedPrograms() {
    for (DWORD id : OwnedProgramIds()) {
        UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
        if (process) TerminateProcess(process.get(), 0xDEAD);
    }
    NoOwnedProgramRuns(10000);
}

::testing::AssertionResult OwnedProgramsEnded(const std::string& what, DWORD timeoutMs) {
    if (NoOwnedProgramRuns(timeoutMs)) return ::testing::AssertionSuccess();
    const std::string left = DescribeOwnedPrograms();
    const std::string everything = ProgramsRunningInThePrefix();
    EndOwnedPrograms();
    const std::vector<std::string> stayed = OwnedProgramsRunning();
    return ::testing::AssertionFailure() << "waited " << timeoutMs / 1000.0 << " s for " << what
                                         << " to end; still running: " << left << " (ended by the test"
                                         << (stayed.empty() ? "" : "; these did not end: " + Joined(stayed))
                                         << "); running in the prefix: " << everything;
}

std::string ProgramsRunningInThePrefix() {
    std::vector<std::string> names;
    for (const auto& [id, name] : ProgramNamesById()) names.push_back(name);
    return Joined(names);
}

}  // namespace harness
