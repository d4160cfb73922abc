// The process-wide setup state, the configuration file beside the program,
// the command line and the folders derived from them.
#pragma once
#include <string>
#include <vector>

// The configuration file, read and written through the system's profile functions.
struct ConfigFile {
    std::string path;

    // At most 2047 characters; `fallback` for a missing file, section or key.
    std::string Read(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    // Key names of `section` in file order, as far as 16,384 bytes of names reach.
    std::vector<std::string> ListKeys(const std::string& section) const;
    // False when the file cannot be written.
    bool Write(const std::string& section, const std::string& key, const std::string& text) const;
    // Makes pending writes reach the file.
    void Flush() const;
};

struct SetupState {
    std::string programFolder;
    std::string programFileName;
    std::string moduleKey;
    std::string barName;
    std::string installFolder;
    std::string toolbarClassId;
    std::string mainModuleName;
    ConfigFile config;
    bool configOpen = false;
};

extern SetupState g_setup;

// Argument 0 is the running program's full path; 1..n come from the command line.
extern std::vector<std::string> g_arguments;
void LoadArguments();
// Argument `index`, or "" when there is none.
std::string Argument(size_t index);
bool HasSwitch(const char* switchText);

bool LoadEnvironment();
void ReleaseEnvironment();
std::string GetBaseKey();
std::string GetInstallFolder();
std::string GetCommonFilesFolder();
void DeriveToolbarClassId();

// Message box without an owner window.
int ShowMessage(const std::string& text, const char* caption, unsigned flags);
