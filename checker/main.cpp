// package-check: `package-check [--json] [--target win32|win64] <package folder>`
// prints one line per finding (or the JSON form) to standard output and ends
// with 0 for a clean package, 1 for warnings only, 2 for errors (and when it
// is not started right). The files are read as package_files.h says.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "package_check.h"
#include "package_files.h"
#include "pe_image.h"

#ifdef _WIN32
#include <windows.h>

#include "cipher/setup_cipher.h"
#include "wide_text.h"
#endif

namespace {

void Print(const std::string& text, FILE* stream) { std::fwrite(text.data(), 1, text.size(), stream); }

int Run(const std::vector<std::string>& arguments) {
    bool json = false;
    std::optional<std::string> folder;
    CheckOptions options;
    options.machine = ToolsOwnMachine();
    for (size_t k = 1; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--target" && k + 1 < arguments.size() &&
                   (arguments[k + 1] == "win32" || arguments[k + 1] == "win64")) {
            options.machine = arguments[++k] == "win64" ? kMachineAmd64 : kMachineI386;
        } else if (!folder && !argument.empty() && argument[0] != '-') {
            folder = argument;
        } else {
            folder.reset();
            break;
        }
    }
    if (!folder) {
        Print("usage: package-check [--json] [--target win32|win64] <package folder>\n"
              "  --target: the setup program's build when the package holds no uninstall.exe\n",
              stderr);
        return 2;
    }
#ifdef _WIN32
    options.readStored = [](const std::string& stored, const std::string& passPhrase) {
        return LetterPairsToText(AnsiBytes(stored), AnsiBytes(passPhrase));
    };
#endif
    const std::string root = *folder;
    PackageReader reader{[&root](const std::string& relative) { return ReadPackageFile(root, relative); }};
    const std::vector<Finding> findings = CheckPackage(reader, options);
    Print(json ? FormatFindingsJson(findings) : FormatFindings(findings), stdout);
    std::fflush(stdout);
    return CheckExitCode(findings);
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
