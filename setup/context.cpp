#include "context.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "core/class_id.h"
#include "core/command_line.h"
#include "core/log_line.h"
#include "core/module_names.h"
#include "core/package_names.h"
#include "core/path_text.h"
#include "registry.h"
#include "wide_text.h"

namespace {

std::string LogFileOf(const ConfigFile& config, const std::string& programFolder, const JobOptions& options) {
    // A log named on the command line wins even when it cannot be used: the
    // administrator asked for that file, not for the package's.
    const std::string& log = options.switches.log;
    const std::string setting = log.empty() ? config.Read("Settings", "LogFile") : log;
    return ResolveLogFile(setting, programFolder);
}

}  // namespace

namespace {

// Why `name`, the value of `label`, is no plain name, naming both: "" when it is one.
std::string WhyNotPlain(const char* label, const std::string& name) {
    const char* why = WhyNotPlainName(name);
    return why ? label + name + ": " + why : std::string();
}

// Why the package's names cannot be used: ModuleKey, DllName (when given) and
// every FileList key are plain names, and the module key leaves every path
// the toolbar needs in the install folder within MAX_PATH: the program and
// toolbar.ini (gzip.exe is shorter), the main module under its own and its
// numbered names (all of one length), the FileList files in Cache and room
// for an 8.3 name there (the folder CreateDirectory makes). "" when they can.
std::string WhyNamesUnusable(const SetupContext& context) {
    std::string why = WhyNotPlain("[Main] ModuleKey=", context.moduleKey);
    const std::string mainModule = MainValue(context, "DllName");
    if (why.empty() && !mainModule.empty()) why = WhyNotPlain("[Main] DllName=", mainModule);
    // The longest name below the install folder, in wide characters.
    size_t longest = std::max(WideLength(context.programFileName), sizeof "Cache\\12345678.123" - 1);
    if (!mainModule.empty())
        longest = std::max({longest, WideLength(mainModule), WideLength(NumberedModuleName(mainModule, 9))});
    for (const std::string& name : context.config.ListKeys("FileList")) {
        if (why.empty()) why = WhyNotPlain("[FileList] key ", name);
        longest = std::max(longest, sizeof "Cache\\" - 1 + WideLength(name));
    }
    if (why.empty() && WideLength(context.installFolder) + longest >= kMaxPathCharacters)
        why = "[Main] ModuleKey=" + context.moduleKey + ": the install folder " + context.installFolder +
              " leaves paths beyond MAX_PATH";
    return why;
}

// The context, or nullopt with `why` it cannot be loaded.
std::optional<SetupContext> Load(const CommandLine& commandLine, const JobOptions& options, const DeskUser& deskUser,
                                 std::string& why) {
    SetupContext context;
    context.commandLine = commandLine;
    context.switches = options.switches;
    const std::string program = commandLine.Argument(0);
    context.programFolder = FolderPart(program);
    context.programFileName = FileNamePart(program);
    context.config.path = context.programFolder + "toolbar.ini";
    context.moduleKey = context.config.Read("Main", "ModuleKey");
    context.barName = context.config.Read("Main", "BarName");
    if (context.barName.empty() || context.moduleKey.empty()) {
        why = "no [Main] BarName or ModuleKey";
        return std::nullopt;
    }
    const std::string& key = context.moduleKey;
    // Before the names' check, which measures the paths in it.
    context.installFolder = GetInstallFolder(context.programFolder, key);
    why = WhyNamesUnusable(context);
    if (!why.empty()) return std::nullopt;
    context.commonFilesFolder = GetCommonFilesFolder(context.programFolder);
    // The class identifier is made of the module key's bytes in the ANSI code page.
    context.toolbarClassId = FormatClassId(DeriveClassIdBytes(AnsiBytes(key)));
    context.logFile = LogFileOf(context.config, context.programFolder, options);
    context.deskUser = deskUser;
    if (deskUser.kind == DeskUserKind::AnotherUser) {
        context.userHive = OpenUserHive(deskUser.sid, context.userHiveOpened);
        if (context.userHive) context.userRoot = context.userHive.get();
    }
    return context;
}

}  // namespace

std::optional<SetupContext> LoadEnvironment(const CommandLine& commandLine, const JobOptions& options,
                                            const DeskUser& deskUser) {
    std::string why;
    return Load(commandLine, options, deskUser, why);
}

std::string WhyEnvironmentNotLoaded(const CommandLine& commandLine, const JobOptions& options) {
    std::string why;
    Load(commandLine, options, {}, why);
    return why;
}

// Needs neither a module key nor a bar name, so it can still find the log file after
// LoadEnvironment has returned nullopt.
std::string ReadLogFileSetting(const CommandLine& commandLine, const JobOptions& options) {
    const std::string programFolder = FolderPart(commandLine.Argument(0));
    return LogFileOf(ConfigFile{programFolder + "toolbar.ini"}, programFolder, options);
}

std::string MainValue(const SetupContext& context, const char* key, const char* fallback) {
    return context.config.Read("Main", key, fallback);
}

std::string GetBaseKey(const SetupContext& context) { return "Software\\" + context.moduleKey; }

std::string UserRootName(const SetupContext& context, bool inFull) {
    if (!context.userHive) return inFull ? "HKEY_CURRENT_USER" : "HKCU";
    return (inFull ? "HKEY_USERS\\" : "HKU\\") + context.deskUser.sid;
}

std::string InstallCacheFolder(const SetupContext& context) { return context.installFolder + "Cache\\"; }

std::string ProgramCacheFolder(const SetupContext& context) { return context.programFolder + "Cache\\"; }

std::string ScannerFolder(const SetupContext& context) {
    return IncludeBackslash(context.commonFilesFolder) + "scanner\\";
}

// Raising ASCII letters alone leaves the UTF-8 sequences of other characters whole for the
// conversion to ANSI that follows. Other bytes here would be another pass phrase for values
// already stored.
std::string StoredValuePassPhrase(const SetupContext& context) {
    return AnsiBytes(UpperAsciiLetters(context.moduleKey));
}

std::string GetInstallFolder(const std::string& programFolder, const std::string& moduleKey) {
    std::string folder = ReadRegistryText(HKEY_LOCAL_MACHINE, kWindowsCurrentVersionKey, "ProgramFilesDir");
    if (folder.empty()) folder = programFolder;
    return IncludeBackslash(IncludeBackslash(folder) + moduleKey + "\\");
}

// Adds no backslash, unlike GetInstallFolder: the registry text is returned as stored, so a caller
// cannot count on one.
std::string GetCommonFilesFolder(const std::string& programFolder) {
    std::string folder = ReadRegistryText(HKEY_LOCAL_MACHINE, kWindowsCurrentVersionKey, "CommonFilesDir");
    return folder.empty() ? programFolder : folder;
}
