#include "package_files.h"

#include <algorithm>
#include <cstdio>

#include "pe_machine.h"

#ifdef _WIN32
#include <windows.h>

#include "wide_text.h"
#include "win32/handles.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool SameNameNoCase(const std::string& a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    size_t k = 0;
    for (; k < a.size() && b[k]; ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return k == a.size() && !b[k];
}

std::string WithSeparator(std::string folder) {
#ifdef _WIN32
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
#else
    if (!folder.empty() && folder.back() != '/') folder += '/';
#endif
    return folder;
}

struct FolderEntry {
    std::string name;
    bool folder = false;
};

// The entries of `folder` but "." and ".."; nullopt when it cannot be listed.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(FindFirstFileW(WideText(WithSeparator(folder) + "*").c_str(), &found));
    if (!find) return std::nullopt;
    do {
        const std::string name = Utf8(found.cFileName);
        if (name == "." || name == "..") continue;
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find.get(), &found));
#else
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (stat((WithSeparator(folder) + name).c_str(), &info) != 0) continue;
        entries.push_back({name, S_ISDIR(info.st_mode)});
    }
    closedir(dir);
#endif
    return entries;
}

}  // namespace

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

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    UniqueFileHandle file(
        CreateFileW(WideText(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    for (size_t at = 0; at < bytes.size();) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 20));
        if (!WriteFile(file.get(), bytes.data() + at, piece, &written, nullptr) || written == 0) return false;
        at += written;
    }
    return true;
}

std::optional<std::string> ReadPackageFile(const std::string& folder, const std::string& relative) {
    return ReadFileBytes(WithSeparator(folder) + relative);
}

std::uint16_t ToolsOwnMachine() { return sizeof(void*) == 8 ? kMachineAmd64 : kMachineI386; }

std::string RunningProgramFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return Utf8(path.substr(0, path.find_last_of(L"\\/") + 1));
}
#else
// The entry of `folder` named `name` in any ASCII case: the exact name first.
static std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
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

std::optional<std::string> ReadFileBytes(const std::string& path) {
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

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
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
    return ReadFileBytes(path);
}

std::uint16_t ToolsOwnMachine() { return kMachineI386; }

std::string RunningProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
    path.resize(static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}
#endif

PackageListing ListPackage(const std::string& folder) {
    PackageListing listing;
    const auto top = ListFolder(folder);
    if (!top) return listing;
    listing.readable = true;
    for (const FolderEntry& entry : *top) {
        const std::string path = WithSeparator(folder) + entry.name;
        if (!entry.folder) {
            listing.entries.push_back({entry.name, path});
        } else if (!SameNameNoCase(entry.name, "cache")) {
            listing.passedOver.push_back(entry.name);
        } else if (const auto cache = ListFolder(path)) {
            for (const FolderEntry& inner : *cache) {
                if (inner.folder)
                    listing.passedOver.push_back("Cache\\" + inner.name);
                else
                    listing.entries.push_back({"Cache\\" + inner.name, WithSeparator(path) + inner.name});
            }
        } else {
            listing.passedOver.push_back(entry.name);
        }
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const PackageEntry& a, const PackageEntry& b) { return a.name < b.name; });
    std::sort(listing.passedOver.begin(), listing.passedOver.end());
    return listing;
}
