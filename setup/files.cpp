#include "files.h"

#include <windows.h>

#include <vector>

#include "core/path_text.h"
#include "core/version_text.h"
#include "system_dlls.h"
#include "wide_text.h"
#include "win32/handles.h"

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    // The invalid value has every bit set, so without the first test a missing path would pass as
    // a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Outcome CreateFolderTree(const std::string& folder) {
    // Each parent in turn, from the first name after the root; existing ones
    // simply refuse to be created again.
    const std::string path = IncludeBackslash(folder);
    Outcome firstRefusal;
    // The closing backslash lets the loop reach the last name too: "C:\A\B\" yields "C:", which is
    // skipped, then "C:\A" and "C:\A\B".
    for (size_t pos = path.find('\\'); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == ':' || part.back() == '\\') continue;
        if (!IsFolder(part)) firstRefusal &= Outcome::FromBool(CreateDirectoryW(WideText(part).c_str(), nullptr));
    }
    // The result decides, not the steps: a parent may refuse creation, as the server name of a
    // network path does, and the folder still exist at the end.
    if (IsFolder(folder)) return Outcome();
    return firstRefusal ? Outcome::Failure(ERROR_PATH_NOT_FOUND) : firstRefusal;
}

Outcome CopyFileReplacing(const std::string& source, const std::string& target) {
    const WideText wideTarget(target);
    if (!CopyFileW(WideText(source).c_str(), wideTarget.c_str(), FALSE)) return Outcome::LastError();
    // The copy keeps its source's attributes. From a package on a read-only
    // medium it would be read-only, and the install could neither name the
    // main module in its toolbar.ini nor copy over it the next time.
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(wideTarget.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return Outcome();
}

Outcome DeleteFileIfPresent(const std::string& path) {
    const Outcome deleted = Outcome::FromBool(DeleteFileW(WideText(path).c_str()));
    return deleted.Error() == ERROR_FILE_NOT_FOUND || deleted.Error() == ERROR_PATH_NOT_FOUND ? Outcome() : deleted;
}

Outcome RemoveEmptyFolder(const std::string& path) {
    const Outcome removed = Outcome::FromBool(RemoveDirectoryW(WideText(path).c_str()));
    return removed.Error() == ERROR_FILE_NOT_FOUND || removed.Error() == ERROR_PATH_NOT_FOUND ? Outcome() : removed;
}

Outcome ScheduleDeletionAtNextStart(const std::string& path) {
    // Success means only that the request was recorded; the path stays until the restart.
    return Outcome::FromBool(MoveFileExW(WideText(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
}

std::uint32_t FolderSizeInKilobytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::vector<std::string> workList{IncludeBackslash(folder)};
    for (size_t index = 0; index < workList.size(); ++index) {
        // A copy, because push_back below may move the list's strings; the loop counts by index
        // for the same reason.
        const std::string current = workList[index];
        WIN32_FIND_DATAW entry;
        UniqueFindHandle find(FindFirstFileW(WideText(current + "*").c_str(), &entry));
        if (!find) continue;
        do {
            const std::string name = Utf8(entry.cFileName);
            // Entering a link could count a folder twice or circle for ever; continue still moves
            // on to the next entry.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                bytes += (std::uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            else if (name != "." && name != "..")
                workList.push_back(current + name + "\\");
        } while (FindNextFileW(find.get(), &entry));
    }
    // Rounds up: 1 byte gives 1 KB, 1024 give 1, 1025 give 2, and none gives 0.
    const std::uint64_t kilobytes = (bytes + 1023) / 1024;
    return kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kilobytes);
}

std::string ShortPathOf(const std::string& path) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetShortPathNameW(WideText(path).c_str(), buffer, MAX_PATH * 4);
    // When the buffer is too small, the length returned is the size needed, so the buffer must not
    // be read.
    return length > 0 && length < MAX_PATH * 4 ? Utf8(std::wstring_view(buffer, length)) : std::string();
}

Outcome ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    // Sharing for writing lets a file be read that another program holds open for writing.
    UniqueFileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Outcome::LastError();
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        // The error is read before the handle's closing can change it.
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return Outcome::LastError();
        // A successful read of no bytes marks the end of the file.
        if (got == 0) return Outcome();
        contents.append(buffer, got);
    }
}

std::string GetTempFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // A length beyond the size passed is the size needed, and the buffer then holds no path.
    if (length == 0 || length > MAX_PATH + 1) return {};
    return IncludeBackslash(Utf8(std::wstring_view(buffer, length)));
}

std::string GetFileVersionText(const std::string& path) {
    if (!LoadSystemDll(kVersionDll)) return {};
    DWORD ignored = 0;
    const WideText widePath(path);
    const DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<char> resource(size);
    if (!GetFileVersionInfoW(widePath.c_str(), 0, size, resource.data())) return {};
    void* block = nullptr;
    UINT blockSize = 0;
    // The block points into the resource buffer, which must therefore outlive its use below.
    if (!VerQueryValueW(resource.data(), L"\\", &block, &blockSize) || !block ||
        blockSize < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
    // Each half packs two 16-bit numbers: 0x00010002 and 0x00030004 stand for 1.2.3.4.
    return FormatVersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

// Where the system resolves an open entry ("\\?\C:\..." form, UTF-8), or ""
// when it cannot say.
std::string FinalPathOf(HANDLE entry) {
    std::vector<WCHAR> wide(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(entry, wide.data(), static_cast<DWORD>(wide.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < wide.size()) break;
        wide.resize(length + 1);  // too small: `length` is the size needed
    }
    return Utf8(std::wstring_view(wide.data(), length));
}
