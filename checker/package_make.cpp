// package-make: `package-make [--target win32|win64] [--stub <file>] <package
// folder> <setup file>` turns a package into the one setup file a parent
// downloads (setup_file.h): the setup stub, the package's files in one
// cabinet, the trailer with the cabinet's place and SHA-256. The package is
// checked first exactly as package-check checks it, with the same lines on
// standard output, then for what a setup file cannot carry (package-make's own
// lines after them): errors refuse the build, warnings are printed and it goes on.
//
// The stub is setup-stub.exe beside this program unless --stub names one; it
// must be of the package's machine (its uninstall.exe's, or --target's).
// Exit codes: 0 made, 2 the package has errors or the command line is wrong,
// 3 the setup file could not be made (the stub, the archive, the disk).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cabinet_writer.h"
#include "package_check.h"
#include "package_files.h"
#include "pe_image.h"
#include "setup_file.h"

#ifdef _WIN32
#include <windows.h>

#include "cipher/setup_cipher.h"
#include "wide_text.h"
#endif

namespace {

constexpr int kMade = 0;
constexpr int kRefused = 2;
constexpr int kNotMade = 3;

void Print(const std::string& text, FILE* stream) { std::fwrite(text.data(), 1, text.size(), stream); }

int Fail(const std::string& why) {
    Print("package-make: " + why + "\n", stderr);
    return kNotMade;
}

const char* MachineName(std::uint16_t machine) { return machine == kMachineAmd64 ? "win64" : "win32"; }

bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExW(WideText(from).c_str(), WideText(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void RemoveFile(const std::string& path) {
#ifdef _WIN32
    DeleteFileW(WideText(path).c_str());
#else
    std::remove(path.c_str());
#endif
}

// Findings of what the setup file itself cannot carry, in package-check's form.
void AddArchiveFindings(const PackageListing& listing, std::vector<Finding>& findings) {
    for (const PackageEntry& entry : listing.entries)
        if (!IsArchiveEntryName(entry.name))
            findings.push_back({Severity::Error, entry.name, 0, "",
                                "the setup file carries only plain names of printable ASCII characters",
                                "rename the file, or take it out of the package"});
    for (const std::string& folder : listing.passedOver)
        findings.push_back({Severity::Warning, folder, 0, "",
                            "the setup file carries no folder but Cache (the setup program reads no other)",
                            "take the folder out of the package, or ignore this"});
    if (!listing.entries.empty() && std::none_of(listing.entries.begin(), listing.entries.end(), [](const PackageEntry& e) {
            return e.name == "uninstall.exe";
        }))
        findings.push_back({Severity::Error, "uninstall.exe", 0, "",
                            "the package holds no uninstall.exe, which the setup file runs",
                            "put the setup program of the package's build beside toolbar.ini"});
}

int Run(const std::vector<std::string>& arguments) {
    std::optional<std::uint16_t> target;
    std::string stubPath;
    std::vector<std::string> paths;
    bool wrong = false;
    for (size_t k = 1; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (argument == "--target" && k + 1 < arguments.size() &&
            (arguments[k + 1] == "win32" || arguments[k + 1] == "win64")) {
            target = arguments[++k] == "win64" ? kMachineAmd64 : kMachineI386;
        } else if (argument == "--stub" && k + 1 < arguments.size()) {
            stubPath = arguments[++k];
        } else if (!argument.empty() && argument[0] != '-') {
            paths.push_back(argument);
        } else {
            wrong = true;
        }
    }
    if (wrong || paths.size() != 2) {
        Print("usage: package-make [--target win32|win64] [--stub <file>] <package folder> <setup file>\n"
              "  --target: the setup program's build when the package holds no uninstall.exe\n"
              "  --stub: the setup stub of that build (default: setup-stub.exe beside package-make)\n",
              stderr);
        return kRefused;
    }
    const std::string& folder = paths[0];
    const std::string& output = paths[1];

    const PackageListing listing = ListPackage(folder);
    if (!listing.readable) {
        Print("package-make: " + folder + " is no folder that can be read\n", stderr);
        return kRefused;
    }
    // The machine: the package's uninstall.exe's, which --target must not contradict.
    std::uint16_t machine = target.value_or(ToolsOwnMachine());
    if (const auto program = ReadPackageFile(folder, "uninstall.exe"))
        if (const auto image = ReadPeImage(*program)) {
            if (target && image->machine != *target) {
                Print(std::string("package-make: the package's uninstall.exe is of ") + MachineName(image->machine) +
                          ", not of --target " + MachineName(*target) + "\n",
                      stderr);
                return kRefused;
            }
            machine = image->machine;
        }

    CheckOptions options;
    options.machine = machine;
#ifdef _WIN32
    options.readStored = [](const std::string& stored, const std::string& passPhrase) {
        return LetterPairsToText(AnsiBytes(stored), AnsiBytes(passPhrase));
    };
#endif
    PackageReader reader{[&folder](const std::string& relative) { return ReadPackageFile(folder, relative); }};
    // package-check's lines first, as it prints them; then what the setup file itself cannot carry.
    const std::vector<Finding> findings = CheckPackage(reader, options);
    std::vector<Finding> ownFindings;
    AddArchiveFindings(listing, ownFindings);
    Print(FormatFindings(findings) + FormatFindings(ownFindings), stdout);
    std::fflush(stdout);
    if (CheckExitCode(findings) == 2 || CheckExitCode(ownFindings) == 2) return kRefused;

    if (stubPath.empty()) stubPath = RunningProgramFolder() + "setup-stub.exe";
    const auto stub = ReadFileBytes(stubPath);
    if (!stub) return Fail("the setup stub " + stubPath + " cannot be read (give it with --stub)");
    const auto stubImage = ReadPeImage(*stub);
    if (!stubImage || stubImage->isDll) return Fail(stubPath + " is no program");
    if (stubImage->machine != machine)
        return Fail(stubPath + " is the stub of " + MachineName(stubImage->machine) + ", the package is of " +
                    MachineName(machine));

    const std::string cabinetPath = output + ".cab-partial";
    if (const std::string why = WriteCabinet(listing.entries, cabinetPath); !why.empty()) {
        RemoveFile(cabinetPath);
        return Fail("the archive could not be written: " + why);
    }
    const auto cabinet = ReadFileBytes(cabinetPath);
    RemoveFile(cabinetPath);
    if (!cabinet || cabinet->empty()) return Fail("the archive " + cabinetPath + " could not be read back");

    // Stub, zeros to an offset of 8, the archive, zeros so that the file ends
    // at a multiple of 8 (where a signing tool puts the certificate table), the trailer.
    std::string setupFile = *stub;
    setupFile.append((8 - setupFile.size() % 8) % 8, '\0');
    ArchivePlace place;
    place.offset = setupFile.size();
    place.size = cabinet->size();
    Sha256Of(*cabinet, place.digest);
    setupFile += *cabinet;
    setupFile.append((8 - setupFile.size() % 8) % 8, '\0');
    setupFile += ComposeSetupFileTrailer(place);

    const std::string partial = output + ".partial";
    if (!WriteFileBytes(partial, setupFile) || !RenameOver(partial, output)) {
        RemoveFile(partial);
        return Fail(output + " could not be written");
    }
    Print(output + ": " + std::to_string(listing.entries.size()) + " files, archive " + std::to_string(cabinet->size()) +
              " bytes, setup file " + std::to_string(setupFile.size()) + " bytes\n",
          stdout);
    return kMade;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int k = 0; k < argc; ++k) arguments.push_back(Utf8(argv[k]));
    return Run(arguments);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
