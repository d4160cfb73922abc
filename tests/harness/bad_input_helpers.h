// Helpers for runs fed with bad input: trees whose paths are longer than the
// ANSI file functions take, bystander files that must survive a run, what a run
// added or removed outside its own folders, registry values it left behind, and
// how long it took. Every wait is bounded.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace harness {

// ---- paths of any length (wide functions with the \\?\ prefix) ----------
void MakeFoldersLong(const std::string& path);
void WriteFileLong(const std::string& path, const std::string& bytes);
bool ExistsLong(const std::string& path);
// Every entry below `folder`, relative to it, sorted; folders end in "\",
// links (reparse points, never entered) end in "@".
std::vector<std::string> ListTreeLong(const std::string& folder);
// Removes a test's own tree, however long its paths; never enters a link and
// leaves it in place (remove links first with RemoveLink).
void RemoveTreeLong(const std::string& path);

// ---- files that must survive -------------------------------------------
// Files planted beside and above the places a run works on, each with a text
// of its own; removed again when the object goes.
class Bystanders {
public:
    Bystanders() = default;
    Bystanders(const Bystanders&) = delete;
    Bystanders& operator=(const Bystanders&) = delete;
    ~Bystanders();
    void Plant(const std::string& path);
    // Writes every planted file anew, so that each row starts with all of them.
    void Replant();
    // The planted files that are gone or changed.
    std::vector<std::string> Lost() const;

private:
    std::map<std::string, std::string> files_;
};

// Entries added ("+path") or removed ("-path") below the roots since the
// object was made, leaving out those below the allowed folders.
class TreeWatch {
public:
    explicit TreeWatch(std::vector<std::string> roots);
    std::vector<std::string> ChangesOutside(const std::vector<std::string>& allowedFolders) const;

private:
    std::vector<std::string> roots_;
    std::vector<std::string> before_;
};

// The values and subkeys of one key as they were; RemoveNew deletes what has
// been added since (also when the object goes).
class RegistryLeftovers {
public:
    RegistryLeftovers(HKEY root, std::string key);
    RegistryLeftovers(const RegistryLeftovers&) = delete;
    RegistryLeftovers& operator=(const RegistryLeftovers&) = delete;
    ~RegistryLeftovers();
    std::vector<std::string> NewValues() const;
    std::vector<std::string> NewSubkeys() const;
    void RemoveNew();

private:
    HKEY root_;
    std::string key_;
    std::vector<std::string> values_;
    std::vector<std::string> subkeys_;
};

std::vector<std::string> RegSubkeyNames(HKEY root, const std::string& key);

// RunProgram with the time it took.
struct TimedRun {
    RunResult run;
    long long milliseconds = 0;
};
TimedRun RunTimed(const std::string& commandLine, const DialogHandler& handler, DWORD timeoutMs,
                  const std::string& folder = "");

}  // namespace harness
