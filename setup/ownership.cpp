#include "ownership.h"

#include <windows.h>

#include "core/module_names.h"
#include "setup_log.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// Where the system resolves `folder` (its final path, "\\?\C:\..." form) into
// `resolved`; false when it cannot be opened or resolves beyond MAX_PATH. The
// folder is named without its trailing backslash, but a drive's root keeps it.
bool ResolveFolder(const std::string& folder, WCHAR (&resolved)[MAX_PATH]) {
    std::string name = folder;
    if (name.size() > 3 && name.back() == '\\') name.pop_back();
    UniqueFileHandle opened(CreateFileW(WideText(name).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const DWORD length =
        opened ? GetFinalPathNameByHandleW(opened.get(), resolved, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
               : 0;
    return length > 0 && length < MAX_PATH;
}

bool SameText(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Whether `name` (an entry of the install folder) is one this package puts
// there, in any case of ASCII letters: the program, toolbar.ini, gzip.exe,
// Cache, the main module (`mainModule`) and its numbered names, and the
// farewell page's copy (`page`, when a bare file name).
bool IsPackageName(const SetupContext& context, const std::string& name, const std::string& mainModule,
                   const std::string& page) {
    for (const std::string_view own : {std::string_view(context.programFileName), std::string_view("toolbar.ini"),
                                       std::string_view("gzip.exe"), std::string_view("Cache"),
                                       std::string_view(mainModule), std::string_view(page)})
        if (IsSameName(name, own)) return true;
    return !mainModule.empty() && IsNumberedModuleName(name, mainModule);
}

// What makes `folder` another program's: its toolbar.ini when that names
// another module key, else its first entry that is no name of this package;
// "" when there is none (an install of this toolbar, an empty or a missing folder).
std::string ForeignEntry(const SetupContext& context, const std::string& folder) {
    const std::string installedKey = ConfigFile{folder + "toolbar.ini"}.Read("Main", "ModuleKey");
    if (!installedKey.empty()) return IsSameName(installedKey, context.moduleKey) ? "" : "toolbar.ini";
    const std::string mainModule = MainValue(context, "DllName");
    const std::string page = MainValue(context, "UninstalledPage");
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW(WideText(folder + "*").c_str(), &entry));
    if (!find) return {};
    do {
        const std::string name = Utf8(entry.cFileName);
        if (name != "." && name != ".." && !IsPackageName(context, name, mainModule, page)) return name;
    } while (FindNextFileW(find.get(), &entry));
    return {};
}

}  // namespace

bool RunsAsInstalledCopy(const JobRun& job) {
    const SetupContext& context = job.context;
    WCHAR program[MAX_PATH] = {};
    WCHAR installed[MAX_PATH] = {};
    if (LogChoice(context, "installed copy", {context.programFolder, " in ", context.installFolder},
                  ResolveFolder(context.programFolder, program) && ResolveFolder(context.installFolder, installed) &&
                      SameText(program, installed),
                  "the installed copy", "not the installed copy"))
        return true;
    Warn(job, "This copy of the setup program removes nothing. Remove the toolbar from the list of installed "
              "programs.");
    return false;
}

bool InstallFolderIsOurs(const JobRun& job) {
    const SetupContext& context = job.context;
    const std::string& folder = context.installFolder;
    const std::string foreign = ForeignEntry(context, folder);
    if (LogChoice(context, "install folder", {folder, foreign}, foreign.empty(), "this toolbar's",
                  "another program's"))
        return true;
    Warn(job, "The folder " + folder + " holds another program's files.");
    return false;
}
