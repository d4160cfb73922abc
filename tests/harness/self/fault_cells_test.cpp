// The fault matrix's own machinery: a cell whose program blocks fails alone,
// naming itself, where the program stood and what it left running; the cells
// after it run as if it had not been.
#include <gtest/gtest.h>

#include <algorithm>

#include "call_faults.h"
#include "fault_cells.h"
#include "harness.h"
#include "started_programs.h"

using namespace harness;

namespace {

TEST(FaultCells, ACellWhoseProgramBlocksFailsAloneAndTheRunGoesOn) {
    const std::string folder = FreshFolder("fault-cells") + "made";
    const std::string blocker = UnixToWindowsPath(HARNESS_BLOCKER);
    const std::string command = Quote(blocker) + " " + Quote(folder);
    constexpr DWORD kBoundMs = 3000;
    const FaultRun clean =
        RunWithCallFault(command, nullptr, SystemChangingFunctions(), CallFault::None, 0, kBoundMs);
    ASSERT_TRUE(clean.run.started && !clean.run.timedOut) << clean.run.hang;
    ASSERT_EQ(clean.calls.size(), 2u);
    EXPECT_EQ(clean.calls[0].function, "CreateDirectoryW");
    EXPECT_EQ(clean.calls[1].function, "RemoveDirectoryW");

    const DWORD start = GetTickCount();
    const std::vector<FaultCell> cells = RunFaultCells(
        "blocker", clean.calls, {CallFault::Refuse, CallFault::KillBefore, CallFault::RefuseForGood},
        [&](FaultCell& cell) {
            const FaultRun run = RunWithCellFault(command, nullptr, SystemChangingFunctions(), cell, kBoundMs);
            cell.failure += FaultRunFailure(run);
            RemoveDirectoryA(folder.c_str());
        },
        2000);
    const DWORD took = GetTickCount() - start;

    ASSERT_EQ(cells.size(), 6u);
    for (const FaultCell& cell : cells) {
        const bool blocks = cell.callIndex == 1 && cell.fault != CallFault::KillBefore;
        SCOPED_TRACE(DescribeCell("blocker", cell));
        if (!blocks) {
            EXPECT_EQ(cell.failure, "");
            continue;
        }
        // Its bound, where it stood (it started its waiting copy after the
        // refusal), and that copy, ended by the cell.
        EXPECT_NE(cell.failure.find("the program did not end: no end within 3 s"), std::string::npos) << cell.failure;
        EXPECT_NE(cell.failure.find("last call of its own: #2 CreateProcessW \"" + blocker + "\" --wait"),
                  std::string::npos)
            << cell.failure;
        EXPECT_NE(cell.failure.find("for the cell's programs to end; still running: blocker.exe (pid "),
                  std::string::npos)
            << cell.failure;
    }
    EXPECT_EQ(DescribeOwnedPrograms(), "none");
    // Two blocked cells cost their bounds, not the run.
    EXPECT_LT(took, 40000u);
}

TEST(StartedPrograms, AWaitPastItsBoundNamesWhatRanAndEndsIt) {
    const std::string blocker = UnixToWindowsPath(HARNESS_BLOCKER);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(StartOwnedProgram(Quote(blocker) + " --wait", "", 0, started));
    CloseHandle(started.hThread);
    const ::testing::AssertionResult ended = OwnedProgramsEnded("the waiting blocker", 500);
    EXPECT_FALSE(ended);
    EXPECT_NE(std::string(ended.message()).find("waited 0.5 s for the waiting blocker to end; still running: blocker.exe (pid " +
                                                std::to_string(started.dwProcessId) + ")"),
              std::string::npos)
        << ended.message();
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(started.hProcess);
    EXPECT_TRUE(OwnedProgramsEnded("nothing", 100));
}

}  // namespace
