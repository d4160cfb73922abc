// The programs a test starts, and every program they start in turn, belong to
// one job object of the test process. Waits and ends go through that job's
// handle, never by a program's file name across the prefix: a program another
// test, another cell or the prefix's own services run is never waited for or
// ended, and one this test left running can always be found. The test process
// is in the job too (what the setup program's code starts when a test calls it
// in process is the test's as well), and is never counted as one of its programs.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness {

// Starts `commandLine` (UTF-8, program path first) in `folder` (empty: the
// current one) as CreateProcessW does, with `creationFlags`, inside the job.
// False when the system refuses to start it.
bool StartOwnedProgram(const std::string& commandLine, const std::string& folder, DWORD creationFlags,
                       PROCESS_INFORMATION& started);

// The process ids of the job's programs that run now (not the test's own).
std::vector<DWORD> OwnedProgramIds();

// The job's programs that run now, "name (pid N)" each.
std::vector<std::string> OwnedProgramsRunning();

// The same as one text: "none", or the programs joined by ", ".
std::string DescribeOwnedPrograms();

// Ends every program of the job, each through a handle opened on it from the
// job's list, and waits (bounded) until none runs.
void EndOwnedPrograms();

// Waits up to `timeoutMs` until no program of the job runs. Past the bound it
// ends them and fails, naming `what` it waited for and each program that still ran.
::testing::AssertionResult OwnedProgramsEnded(const std::string& what = "the programs the test started",
                                              DWORD timeoutMs = 20000);

// The file names of every program running in the prefix now, for reports.
std::string ProgramsRunningInThePrefix();

}  // namespace harness
