#include "context.h"

#include <windows.h>

#include <cstdlib>

#include "core/class_id.h"
#include "core/command_line.h"
#include "core/log_line.h"
#include "core/path_text.h"
#include "registry.h"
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

std::string LogFileOf(const ConfigFile& config, const std::string& programFolder, const JobOptions& options) {
    // A log named on the command line wins even when it cannot be used: the
    // administrator asked for that file, not for the package's.
    const std::string& log = options.switches.log;
    const std::string setting = log.empty() ? config.Read("Settings", "LogFile") : log;
    return ResolveLogFile(setting, programFolder);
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

std::optional<SetupContext> LoadEnvironment(const CommandLine& commandLine, const JobOptions& options) {
    SetupContext context;
    context.commandLine = commandLine;
    context.switches = options.switches;
    const std::string program = commandLine.Argument(0);
    context.programFolder = FolderPart(program);
    context.programFileName = FileNamePart(program);
    context.config.path = context.programFolder + "toolbar.ini";
    context.moduleKey = context.config.Read("Main", "ModuleKey");
    context.barName = context.config.Read("Main", "BarName");
    if (context.barName.empty() || context.moduleKey.empty()) return std::nullopt;
    const std::string& key = context.moduleKey;
    if (!IsModuleKeyName(key)) return std::nullopt;
    context.installFolder = GetInstallFolder(context.programFolder, key);
    context.commonFilesFolder = GetCommonFilesFolder(context.programFolder);
    // The class identifier is made of the module key's bytes in the ANSI code page.
    context.toolbarClassId = FormatClassId(DeriveClassIdBytes(AnsiBytes(key)));
    context.logFile = LogFileOf(context.config, context.programFolder, options);
    return context;
}

std::string ReadLogFileSetting(const CommandLine& commandLine, const JobOptions& options) {
    const std::string programFolder = FolderPart(commandLine.Argument(0));
    return LogFileOf(ConfigFile{programFolder + "toolbar.ini"}, programFolder, options);
}

std::string MainValue(const SetupContext& context, const char* key, const char* fallback) {
    return context.config.Read("Main", key, fallback);
}

std::string GetBaseKey(const SetupContext& context) { return "Software\\" + context.moduleKey; }

std::string InstallCacheFolder(const SetupContext& context) { return context.installFolder + "Cache\\"; }

std::string ProgramCacheFolder(const SetupContext& context) { return context.programFolder + "Cache\\"; }

std::string StoredValuePassPhrase(const SetupContext& context) {
    return AnsiBytes(UpperAsciiLetters(context.moduleKey));
}

std::string GetInstallFolder(const std::string& programFolder, const std::string& moduleKey) {
    std::string folder = ReadRegistryText(HKEY_LOCAL_MACHINE, kWindowsCurrentVersionKey, "ProgramFilesDir");
    if (folder.empty()) folder = programFolder;
    return IncludeBackslash(IncludeBackslash(folder) + moduleKey + "\\");
}

std::string GetCommonFilesFolder(const std::string& programFolder) {
    std::string folder = ReadRegistryText(HKEY_LOCAL_MACHINE, kWindowsCurrentVersionKey, "CommonFilesDir");
    return folder.empty() ? programFolder : folder;
}
