// The lines of the setup program's install and uninstall log, and the
// [Settings] LogFile value that asks for it. Pure: no Windows header.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "stat_record.h"

// "2024-03-05T07:04:09Z": the moment in ISO 8601 form, UTC.
std::string FormatLogTime(const UtcMoment& moment);

// One line of the log, ending in CR LF: the time, the job ("-install", ...),
// the step, what the step did and how it went, joined by " | ". Control
// characters inside a field become blanks, so that every entry stays one line.
std::string FormatLogLine(const UtcMoment& moment, std::string_view job, std::string_view step,
                          std::string_view detail, std::string_view outcome);

// The outcome of a failed system call: "failed: error 5: Access is denied.".
// Codes below 0x10000 are written in decimal, larger ones (status codes of
// the HRESULT kind) as eight hexadecimal digits; without a text the code
// stands alone, and code 0 (no error recorded) gives "failed". The text is
// OneLineMessage's, WithInsertsNamed.
std::string FailureOutcome(unsigned long code, std::string_view systemText);

// A system message whose inserts the system leaves unfilled ("%1" to "%99")
// each read as "the file": "Bad EXE format for the file.". Other "%" stay.
std::string WithInsertsNamed(std::string_view message);

// The outcome of a program run and waited for: "exit code 0".
std::string ExitCodeOutcome(unsigned long exitCode);

// The outcome of an HTTP request: whether it counted as a success, and the
// status the server answered (0: none readable, -1: not a number), or nullopt
// when no answer came: "accepted, HTTP status 200", "not accepted: no answer".
std::string RequestOutcome(bool accepted, std::optional<int> status);

// A system message on one line: line breaks, tabs and runs of blanks become
// one blank, and there is none at either end.
std::string OneLineMessage(std::string_view text);

// The log file that a LogFile value names: an absolute path ("X:\...",
// "X:/...", or a network path beginning with two separators) as it is, any
// other path joined to `programFolder` (which ends in a backslash). "" (no log)
// for an empty value, a path rooted on no drive ("\x") or drive-relative
// ("X:x"), a value holding a character that no Windows path holds (control
// characters, " * < > ? | or a colon after the drive), and a path that the
// system opens as a device: one in the device namespace ("\\.\..." or
// "\\?\...") or one ending in a device name (IsDeviceName: "NUL", "COM1",
// "C:\logs\nul.txt").
std::string ResolveLogFile(std::string_view setting, std::string_view programFolder);

// What the log shows of a page or an address: nothing from the first "?" or
// "#" on; of "scheme://..." only the scheme and the host with its port; of an
// address without a scheme ("host:port/path", "//host/path",
// "\\server\share\page") only its leading separators and the host with its
// port; never a user name ("user:password@") or a path. Queries, paths and
// user names may carry user data; the host tells support where a request
// went. A file on a drive ("C:\...\page.html") is a path, shown as such.
std::string AddressForLog(std::string_view address);
