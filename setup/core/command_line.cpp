#include "command_line.h"

#include "blanks.h"

namespace {

// Reads one argument starting at `pos`; leaves `pos` just after it.
std::string NextArgument(std::string_view line, size_t& pos) {
    for (;;) {
        while (pos < line.size() && line[pos] != '\0' && IsBlank(line[pos])) ++pos;
        // An empty pair of quotes is skipped along with any blanks after it, hence the loop.
        // Without this step it would give an empty argument, which ends the list in
        // SplitCommandLine.
        if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"')
            pos += 2;
        else
            break;
    }
    std::string argument;
    while (pos < line.size() && line[pos] != '\0' && !IsBlank(line[pos])) {
        if (line[pos] == '"') {
            ++pos;
            while (pos < line.size() && line[pos] != '\0' && line[pos] != '"') argument += line[pos++];
            // A quote that is never closed runs to the end of the line, so there may be no closing
            // quote to step over.
            if (pos < line.size() && line[pos] == '"') ++pos;
        } else {
            argument += line[pos++];
        }
    }
    return argument;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    size_t pos = 0;
    for (;;) {
        std::string argument = NextArgument(commandLine, pos);
        if (argument.empty()) break;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string ComposeDeferredDeleteCommand(std::string_view temporaryCopy, std::string_view programFolder,
                                         std::string_view logFile) {
    std::string command;
    const auto appendQuoted = [&command](std::string_view text) {
        command += '"';
        command += text;
        command += '"';
    };
    // Quotes keep a path with blanks in one piece. A folder ending in a backslash also survives,
    // because SplitCommandLine does not read a backslash before a quote as an escape.
    appendQuoted(temporaryCopy);
    command += " -df ";
    appendQuoted(programFolder);
    if (!logFile.empty()) {
        command += " -log ";
        appendQuoted(logFile);
    }
    return command;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (unsigned char byte : text) {
        // Every byte that starts a character counts; a four-byte one takes a surrogate pair.
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

std::string DeferredDeleteCommandWithin(std::string_view temporaryCopy, std::string_view programFolder,
                                        std::string_view logFile, std::size_t limit) {
    for (std::string_view log : {logFile, std::string_view()}) {
        std::string command = ComposeDeferredDeleteCommand(temporaryCopy, programFolder, log);
        if (Utf16Length(command) <= limit) return command;
    }
    return {};
}
