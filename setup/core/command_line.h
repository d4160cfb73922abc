// Splitting of the process command line into arguments. Pure: no Windows header.
#pragma once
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
