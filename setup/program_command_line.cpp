// The running program's command line (context.h): argument 0 the program's
// own path as the system reports it, then the arguments as the setup
// program splits them (core/command_line.h). A room of its own so that the
// setup stub reads its command line as uninstall.exe does without the context.
#include <windows.h>

#include <cstdlib>

#include "context.h"
#include "core/command_line.h"
#include "wide_text.h"

namespace {

std::string ModulePath() {
    // Room for the longest path the system has.
    constexpr DWORD kLongestPath = 32768;
    auto* buffer = static_cast<wchar_t*>(malloc(kLongestPath * sizeof(wchar_t)));
    if (!buffer) return {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, kLongestPath);
    std::string path = length > 0 && length < kLongestPath ? Utf8(std::wstring_view(buffer, length)) : std::string();
    free(buffer);
    return path;
}

}  // namespace

std::string CommandLine::Argument(size_t index) const {
    return index < arguments.size() ? arguments[index] : std::string();
}

CommandLine ReadCommandLine() {
    std::vector<std::string> split = SplitCommandLine(Utf8(GetCommandLineW()));
    CommandLine commandLine;
    commandLine.arguments.assign(1, ModulePath());
    if (split.size() > 1) commandLine.arguments.insert(commandLine.arguments.end(), split.begin() + 1, split.end());
    return commandLine;
}

