#include "environment.h"

#include <windows.h>

#include "core/class_id.h"
#include "core/command_line.h"
#include "core/path_text.h"
#include "registry.h"

SetupState g_setup;
std::vector<std::string> g_arguments;

namespace {

const char kWindowsCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

std::string ModulePath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

void LoadArguments() {
    std::vector<std::string> split = SplitCommandLine(GetCommandLineA());
    g_arguments.assign(1, ModulePath());
    if (split.size() > 1) g_arguments.insert(g_arguments.end(), split.begin() + 1, split.end());
}

std::string Argument(size_t index) { return index < g_arguments.size() ? g_arguments[index] : std::string(); }

bool HasSwitch(const char* switchText) { return ArgumentsHaveSwitch(g_arguments, switchText); }

std::string ConfigFile::Read(const std::string& section, const std::string& key, const std::string& fallback) const {
    char buffer[2048];
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer, sizeof buffer,
                                            path.c_str());
    return std::string(buffer, length);
}

std::vector<std::string> ConfigFile::ListKeys(const std::string& section) const {
    // The system cuts the last name that does not fit its buffer and returns
    // the stump as a name, which is no key of the file. So the names are read
    // into a larger buffer and only those that end, with their zero byte,
    // before the last byte of the 16,384 are taken.
    constexpr size_t kListBytes = 16384;
    std::vector<char> buffer(2 * kListBytes, '\0');
    DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::string> keys;
    for (size_t pos = 0; pos < length;) {
        std::string key(buffer.data() + pos);
        if (key.empty() || pos + key.size() + 1 > kListBytes - 1) break;
        pos += key.size() + 1;
        keys.push_back(std::move(key));
    }
    return keys;
}

bool ConfigFile::Write(const std::string& section, const std::string& key, const std::string& text) const {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), text.c_str(), path.c_str()) != FALSE;
}

void ConfigFile::Flush() const { WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); }

bool LoadEnvironment() {
    const std::string program = Argument(0);
    g_setup.programFolder = FolderPart(program);
    g_setup.config.path = g_setup.programFolder + "toolbar.ini";
    g_setup.configOpen = true;
    g_setup.programFileName = FileNamePart(program);
    g_setup.moduleKey = g_setup.config.Read("Main", "ModuleKey");
    g_setup.barName = g_setup.config.Read("Main", "BarName");
    if (g_setup.barName.empty() || g_setup.moduleKey.empty()) return false;
    // The module key names a folder under Program Files, whose Cache the
    // uninstall deletes: a key that is not one plain name (a separator, "..",
    // a drive, a device) could point both outside that folder.
    const std::string& key = g_setup.moduleKey;
    if (!IsNameWithinFolder(key) || key.find_first_of("\\/") != std::string::npos) return false;
    g_setup.installFolder = GetInstallFolder();
    return true;
}

void ReleaseEnvironment() {
    if (g_setup.configOpen) g_setup.config.Flush();
    g_setup.configOpen = false;
}

std::string GetBaseKey() { return "Software\\" + g_setup.moduleKey; }

std::string GetInstallFolder() {
    std::string folder = ReadRegValue(HKEY_LOCAL_MACHINE, kWindowsCurrentVersion, "ProgramFilesDir");
    if (folder.empty()) folder = g_setup.programFolder;
    return IncludeBackslash(IncludeBackslash(folder) + g_setup.moduleKey + "\\");
}

std::string GetCommonFilesFolder() {
    std::string folder = ReadRegValue(HKEY_LOCAL_MACHINE, kWindowsCurrentVersion, "CommonFilesDir");
    return folder.empty() ? g_setup.programFolder : folder;
}

void DeriveToolbarClassId() { g_setup.toolbarClassId = FormatClassId(DeriveClassIdBytes(g_setup.moduleKey)); }

int ShowMessage(const std::string& text, const char* caption, unsigned flags) {
    return MessageBoxA(nullptr, text.c_str(), caption, flags);
}
