// Splitting of the process command line into arguments. Pure: no Windows header.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Splits a whole command line (program name first) into its arguments.
// A blank is any byte up to and including the space; a double-quoted stretch
// may hold blanks and its quotes are dropped; a backslash is an ordinary byte;
// an empty pair of quotes at the start of an argument is skipped; the list
// ends at the first argument that comes out empty.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The command of the deferred-deletion entry: the temporary copy in double
// quotes, " -df ", the program folder in double quotes, and, only when a log
// file is given, " -log " and the log file in double quotes.
std::string ComposeDeferredDeleteCommand(std::string_view temporaryCopy, std::string_view programFolder,
                                         std::string_view logFile);

// The system runs a RunOnce command of at most this many characters (UTF-16 units).
inline constexpr std::size_t kRunOnceCommandLimit = 260;
// The deferred-deletion command within `limit` UTF-16 units: with the log
// file when it fits, else without it; "" when even that is too long.
std::string DeferredDeleteCommandWithin(std::string_view temporaryCopy, std::string_view programFolder,
                                        std::string_view logFile, std::size_t limit);
// How many UTF-16 units the valid UTF-8 `text` takes.
std::size_t Utf16Length(std::string_view text);
