// A package folder on the disk of the machine the makers' tools run on: its
// files read as the setup program finds them (names in any case, as Windows
// matches them), and the list of what a setup file carries of it. Under
// Windows through the system's wide-character calls, elsewhere through POSIX.
// Paths are UTF-8.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bytes of the file at `path`; nullopt when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
// Writes `bytes` to a new file at `path`, replacing one there; false when it cannot.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// The bytes of the package file at `relative` ("Cache\bundle.cfg") of `folder`.
std::optional<std::string> ReadPackageFile(const std::string& folder, const std::string& relative);

// The machine of the setup program the tools assume when a package holds no
// uninstall.exe: the Windows build's own, the 32-bit x86 one elsewhere.
std::uint16_t ToolsOwnMachine();

// The folder of the running program, with its separator at the end; "" when unknown.
std::string RunningProgramFolder();

struct PackageEntry {
    std::string name;  // in the archive: "toolbar.ini", "Cache\bundle.cfg"
    std::string path;  // on this disk
};
struct PackageListing {
    bool readable = false;               // false: the folder cannot be listed
    std::vector<PackageEntry> entries;   // the files of the folder and of its Cache subfolder, sorted by name
    std::vector<std::string> passedOver;  // other folders, and Cache's own subfolders ("Cache\sub")
};
// What the setup program may read of the package: the files beside toolbar.ini
// and in Cache (its name in any case, "Cache" in the archive).
PackageListing ListPackage(const std::string& folder);
