/*
 * Runs a matrix of cells, one for each chosen call of a recorded list paired with each fault,
 * strictly one after another. RunFaultCells hands a cell to the caller's check, which can land the
 * fault through RunWithCellFault and add what went wrong to the cell's failure text. The cells
 * share the programs this process owns, so leftovers are ended before a cell starts and waited for
 * after its check. Failure texts are pieces to be joined, empty when there is nothing to report.
 */
#include "fault_cells.h"

#include <cstdio>
#include <stdexcept>

#include "started_programs.h"

namespace harness {

namespace {

// FAULT_MATRIX_CALLS="21-24" (or "21") runs only the cells of those calls: for
// chasing one cell by running it many times. Unset, every call's cells run.
bool CallChosen(size_t index) {
    char text[64] = {};
    const DWORD length = GetEnvironmentVariableA("FAULT_MATRIX_CALLS", text, sizeof text);
    // Zero means unset or empty; a length of 64 or more means the text did not fit and the buffer
    // can't be used. Either way every call runs.
    if (length == 0 || length >= sizeof text) return true;
    unsigned long first = 0, last = 0;
    // "21-24" fills both numbers and keeps calls 21 to 24; "21" fills only the first, so the next
    // line keeps call 21 alone.
    if (std::sscanf(text, "%lu-%lu", &first, &last) == 2) return index >= first && index <= last;
    if (std::sscanf(text, "%lu", &first) == 1) return index == first;
    return true;
}

}  // namespace

std::string DescribeCell(const std::string& matrix, const FaultCell& cell) {
    return matrix + " call " + std::to_string(cell.callIndex) + " " + cell.call.function + " " + cell.call.detail +
           ", " + CallFaultName(cell.fault);
}

FaultRun RunWithCellFault(const std::string& commandLine, const DialogHandler& handler,
                          const std::vector<WatchedFunction>& watched, const FaultCell& cell, DWORD timeoutMs) {
    // A lasting refusal is matched by function and text, so callIndex plays no part here.
    if (cell.fault == CallFault::RefuseForGood)
        return RunRefusingForGood(commandLine, handler, watched, cell.call, timeoutMs);
    return RunWithCallFault(commandLine, handler, watched, cell.fault, cell.callIndex, timeoutMs);
}

std::string CellProgramsEnded(DWORD timeoutMs) {
    const ::testing::AssertionResult ended = OwnedProgramsEnded("the cell's programs", timeoutMs);
    return ended ? std::string() : " " + std::string(ended.message()) + ";";
}

// The order matters: a program that never started or hung may also have no landed fault, and the
// earlier cause is the one to report.
std::string FaultRunFailure(const FaultRun& run) {
    if (!run.run.started) return " the program " + run.run.hang + ";";
    if (run.run.timedOut) return " the program did not end: " + run.run.hang + ";";
    if (!run.landed) return " the fault did not land;";
    return "";
}

std::vector<FaultCell> RunFaultCells(const std::string& matrix, const std::vector<WatchedCall>& calls,
                                     const std::vector<CallFault>& faults,
                                     const std::function<void(FaultCell&)>& check, DWORD settleMs, DWORD slowMs) {
    std::vector<FaultCell> cells;
    for (size_t index = 1; index <= calls.size(); ++index) {
        if (!CallChosen(index)) continue;
        for (CallFault fault : faults) {
            FaultCell cell{index, calls[index - 1], fault, "", 0};
            // Checked before the check runs, so a leftover is blamed on the last cell that ran,
            // not on this one.
            const std::string left = DescribeOwnedPrograms();
            if (left != "none") {
                std::fprintf(stderr, "before %s: still running from %s: %s; ended\n",
                             DescribeCell(matrix, cell).c_str(),
                             cells.empty() ? "before the first cell" : DescribeCell(matrix, cells.back()).c_str(),
                             left.c_str());
                EndOwnedPrograms();
            }
            const DWORD start = GetTickCount();
            // What the cell's own tools throw (a tool that does not start, a
            // registry call of the test's that fails) fails that cell alone.
            try {
                check(cell);
            } catch (const std::exception& error) {
                cell.failure += std::string(" the cell's check threw: ") + error.what() + ";";
            }
            // Stands after the catch so that it also runs, and adds to the failure, when the check
            // threw.
            cell.failure += CellProgramsEnded(settleMs);
            // Includes the settling wait; the unsigned subtraction stays right when the tick count
            // wraps.
            cell.milliseconds = GetTickCount() - start;
            if (cell.milliseconds > slowMs)
                std::fprintf(stderr, "slow: %s took %lu ms\n", DescribeCell(matrix, cell).c_str(),
                             static_cast<unsigned long>(cell.milliseconds));
            cells.push_back(cell);
        }
    }
    return cells;
}

}  // namespace harness
