// Lines appended to a log file: the support log's own form (core/log_line.h)
// with the moment, the job and the step. The setup program's log
// (setup_log.h) and the setup stub's both write through it.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/stat_record.h"

// The system clock, read once, in UTC: every stamp of the setup program is
// made from one reading, so that its date and time tell one moment.
UtcMoment CurrentUtcMoment();

// The pieces of a line's detail, joined as they are: {source, " to ", target}.
// They are joined only when a log is asked for.
using LogPieces = std::initializer_list<std::string_view>;

// "failed: error <code>: <the system's text for it>".
std::string FailureText(unsigned long code);

// Appends one line to `logFile` ("" writes nothing).
void AppendLogLine(const std::string& logFile, std::string_view job, std::string_view step, LogPieces detail,
                   std::string_view outcome);

