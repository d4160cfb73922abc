// How a system call went, carried with its result instead of in the thread's
// last error: success, or a failure with the system's error code (a Win32
// error or an HRESULT; 0 when the system recorded none). Functions that change
// the system return it; a caller logs it or tests it, and nothing between the
// call and the test can overwrite it.
#pragma once
#include <windows.h>

class [[nodiscard]] Outcome {
public:
    // Success.
    constexpr Outcome() = default;
    // What an API answered with its status: ERROR_SUCCESS (S_OK) is success,
    // anything else the failure of that code.
    constexpr explicit Outcome(unsigned long status) : failed_(status != ERROR_SUCCESS), error_(status) {}
    // A failure, with the code the system gave (0 when it gave none).
    static constexpr Outcome Failure(unsigned long error) {
        Outcome outcome(error);
        outcome.failed_ = true;
        return outcome;
    }
    // The calling thread's last error, read at once: for a call that just failed.
    static Outcome LastError() { return Failure(GetLastError()); }
    // For an API that answers with a BOOL and leaves why in the last error.
    static Outcome FromBool(BOOL succeeded) { return succeeded ? Outcome() : LastError(); }

    constexpr bool Succeeded() const { return !failed_; }
    constexpr explicit operator bool() const { return !failed_; }
    // The failure's code; 0 for success or a failure that recorded none.
    constexpr unsigned long Error() const { return error_; }

    // Several calls taken as one step: the first failure is kept.
    constexpr Outcome& operator&=(Outcome next) {
        if (!failed_) *this = next;
        return *this;
    }

private:
    bool failed_ = false;
    unsigned long error_ = ERROR_SUCCESS;
};
