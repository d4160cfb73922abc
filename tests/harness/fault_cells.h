// The cells of a fault matrix: one call of a recorded run met by one fault.
// Each cell owns the programs it starts (started_programs.h), so a cell whose
// program blocks, or leaves a program running, fails alone, naming itself,
// and the cells after it start as the first one did.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "call_faults.h"

namespace harness {

struct FaultCell {
    size_t callIndex = 0;  // from 1
    WatchedCall call;
    CallFault fault = CallFault::None;
    std::string failure;  // what went wrong, "" when the cell passes
    DWORD milliseconds = 0;
};

// "install call 21 CreateDirectoryW C:\...\Cache, refused for good"
std::string DescribeCell(const std::string& matrix, const FaultCell& cell);

// Runs `commandLine` as RunWithCallFault does with the cell's fault at its
// call; refused for good, every call of that function on the same thing is refused.
FaultRun RunWithCellFault(const std::string& commandLine, const DialogHandler& handler,
                          const std::vector<WatchedFunction>& watched, const FaultCell& cell,
                          DWORD timeoutMs = 60000);

// "" when every program the cell started has ended within `timeoutMs`;
// otherwise " <what ran>;" (and those programs are ended), for the cell's failure.
std::string CellProgramsEnded(DWORD timeoutMs = 20000);

// The failure text of a faulted run: it did not end (with where it stood), or
// its fault was never made.
std::string FaultRunFailure(const FaultRun& run);

// Runs `check` once for every call of `calls` (in order) and every fault of
// `faults`. Before each cell, a program of an earlier cell that still runs is
// told on stderr (with the cell that left it) and ended; after it, the cell's
// programs must end within `settleMs` (or the cell fails, naming them). A cell
// that ran longer than `slowMs` is told on stderr with its time. Returns every
// cell with its failure; the caller judges them. The environment variable
// FAULT_MATRIX_CALLS ("21-24", "21") limits the cells to those calls.
std::vector<FaultCell> RunFaultCells(const std::string& matrix, const std::vector<WatchedCall>& calls,
                                     const std::vector<CallFault>& faults,
                                     const std::function<void(FaultCell&)>& check, DWORD settleMs = 20000,
                                     DWORD slowMs = 30000);

}  // namespace harness
