// The package checker: a toolbar package (toolbar.ini, the main module, the
// FileList files, Cache\bundle.cfg and its modules, tivra.dll) read as the
// setup program will read it, and what would go wrong. Pure: no Windows
// header; the files come through a reader that the program gives.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class Severity {
    Warning,  // it works, but not as the maker may think
    Error,    // the install fails, or leaves a toolbar that does not work or cannot be removed
};

struct Finding {
    Severity severity = Severity::Error;
    std::string file;  // relative to the package folder, with "\"
    int line = 0;      // 0: the file as a whole
    std::string key;   // "[Main] DllName", or "" for the file as a whole
    std::string problem;
    std::string remedy;
};

struct PackageReader {
    // The bytes of the file at `relative` ("Cache\bundle.cfg"), names compared
    // without regard to case as the system does; nullopt when there is none.
    std::function<std::optional<std::string>(const std::string& relative)> read;
};

struct CheckOptions {
    // The machine of the setup program when the package holds no uninstall.exe
    // (whose own machine is taken otherwise); the browser's is the same.
    std::uint16_t machine = 0x014C;
    // The setup program's reading of a stored value (FallbackPass) with a pass
    // phrase, when the program can decrypt; else only its form is checked.
    std::function<std::optional<std::string>(const std::string& stored, const std::string& passPhrase)> readStored;
};

std::vector<Finding> CheckPackage(const PackageReader& package, const CheckOptions& options);

// 0 for no finding, 1 for warnings only, 2 when there is an error.
int CheckExitCode(const std::vector<Finding>& findings);
// One line per finding: "<file>:<line>: error: [Main] DllName: <problem>. <remedy>."
std::string FormatFindings(const std::vector<Finding>& findings);
// {"errors":n,"warnings":n,"findings":[{"severity":..,"file":..,"line":..,"key":..,"problem":..,"remedy":..}]}
std::string FormatFindingsJson(const std::vector<Finding>& findings);
