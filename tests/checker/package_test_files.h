// Small toolbar packages for the package checker's tests: module images made
// here, byte by byte, and a package held in memory. Pure: no Windows header.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "package_check.h"

struct ModuleSpec {
    std::uint16_t machine = 0x014C;
    bool dll = true;
    std::vector<std::string> exports{"DllRegisterServer", "DllUnregisterServer"};
    std::optional<std::uint32_t> versionMs, versionLs;  // a version resource when set
    std::vector<std::string> imports;                    // DLL names of an import table
};

// A PE image of one section holding the export table, the version resource
// and the import table.
std::string MakeModuleImage(const ModuleSpec& spec);

// Files by name, "Cache\bundle.cfg" with a backslash; found without regard to ASCII case.
using PackageFiles = std::map<std::string, std::string>;
PackageReader ReaderOf(const PackageFiles& files);

// The sample package: toolbar.ini, its modules (32-bit x86), Cache\bundle.cfg.
PackageFiles SamplePackage();
