// package-check: `package-check [--json] [--target win32|win64] <package folder>`
// prints one line per finding (or the JSON form) to standard output and ends
// with 0 for a clean package, 1 for warnings only, 2 for errors (and when it
// is not started right). The files are read here: under Windows through the
// system's wide-character calls, elsewhere through POSIX, where a name is
// matched without regard to ASCII case as Windows matches it.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "package_check.h"
#include "pe_image.h"

#ifdef _WIN32
#include <windows.h>

#include "cipher/setup_cipher.h"
#include "wide_text.h"
#include "win32/handles.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
std::optional<std::string> ReadFileBytes(const std::string& path) {
    UniqueFileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string contents;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        if (got == 0) return contents;
        contents.append(buffer, got);
    }
}

std::optional<std::string> ReadPackageFile(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return ReadFileBytes(path + relative);
}

constexpr std::uint16_t kOwnMachine = sizeof(void*) == 8 ? kMachineAmd64 : kMachineI386;
#else
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameNoCase(const std::string& a, const char* b) {
    size_t k = 0;
    for (; k < a.size() && b[k]; ++k)
        if (LowerAscii(a[k]) != LowerAscii(b[k])) return false;
    return k == a.size() && !b[k];
}

// The entry of `folder` named `name` in any ASCII case: the exact name first.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
    struct stat info {};
    if (stat((folder + "/" + name).c_str(), &info) == 0) return folder + "/" + name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir))
        if (SameNameNoCase(name, entry->d_name)) {
            found = folder + "/" + entry->d_name;
            break;
        }
    closedir(dir);
    return found;
}

std::optional<std::string> ReadPackageFile(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = relative.find_first_of("\\/", start);
        const std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        const std::optional<std::string> entry = FindEntry(path, part);
        if (!entry) return std::nullopt;
        path = *entry;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string contents;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return contents;
}

constexpr std::uint16_t kOwnMachine = kMachineI386;
#endif

void Print(const std::string& text, FILE* stream) { std::fwrite(text.data(), 1, text.size(), stream); }

int Run(const std::vector<std::string>& arguments) {
    bool json = false;
    std::optional<std::string> folder;
    CheckOptions options;
    options.machine = kOwnMachine;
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
