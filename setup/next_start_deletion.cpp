#include "next_start_deletion.h"

#include <windows.h>

#include "core/pending_operations.h"
#include "files.h"
#include "folder_security.h"
#include "registry.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// Opens a folder itself (never what a link leads to) to read its security.
UniqueFileHandle OpenFolderSecurity(const std::string& path) {
    return UniqueFileHandle(CreateFileW(WideText(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// ---- paths as the system resolves them -------------------------------------

// `path` made full ("." and ".." parts, "/"), in the long form of its longest
// part that exists, without a trailing backslash (but a drive root's).
std::string ResolvedPath(const std::string& path) {
    std::vector<WCHAR> buffer(MAX_PATH);
    const WideText wide(path);
    DWORD length = 0;
    while ((length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr)) >=
           buffer.size())
        buffer.resize(length + 1);
    std::string head = length ? Utf8(std::wstring_view(buffer.data(), length)) : path;
    while (head.size() > 3 && head.back() == '\\') head.pop_back();
    std::string rest;
    for (;;) {
        const WideText existing(head);
        length = GetLongPathNameW(existing.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length >= buffer.size()) {
            buffer.resize(length + 1);
            continue;
        }
        if (length > 0) return Utf8(std::wstring_view(buffer.data(), length)) + rest;
        const size_t cut = head.find_last_of('\\');
        if (cut == std::string::npos || cut < 3) return head + rest;
        rest = head.substr(cut) + rest;
        head.resize(cut);
    }
}

// Whether the resolved `path` is `folder` or lies inside it, in any case as
// the file system compares names.
bool IsSameOrInside(const std::string& path, std::string folder) {
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    const WideText widePath(path);
    const WideText wideFolder(folder);
    const size_t length = wideFolder.size();
    if (widePath.size() < length ||
        CompareStringOrdinal(widePath.c_str(), static_cast<int>(length), wideFolder.c_str(), static_cast<int>(length),
                             TRUE) != CSTR_EQUAL)
        return false;
    return widePath.size() == length || wideFolder.c_str()[length - 1] == L'\\' || widePath.c_str()[length] == L'\\';
}

const char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPendingOperations[] = "PendingFileRenameOperations";

// Which of `operations` have their source in one of `folders`; `count` of them.
std::vector<bool> PairsInFolders(const std::vector<PendingOperation<wchar_t>>& operations,
                                 const std::vector<std::string>& folders, int& count) {
    std::vector<bool> removed(operations.size(), false);
    count = 0;
    for (size_t index = 0; index < operations.size(); ++index) {
        const std::wstring_view path = PendingOperationPath(operations[index].source);
        if (path.empty()) continue;
        const std::string resolved = ResolvedPath(Utf8(path));
        for (const std::string& folder : folders)
            if (IsSameOrInside(resolved, folder)) {
                removed[index] = true;
                ++count;
                break;
            }
    }
    return removed;
}

}  // namespace

const char* WhyOthersCanChangeFolder(const std::string& folder) {
    std::string named = folder;
    while (named.size() > 3 && named.back() == '\\') named.pop_back();
    const UniqueFileHandle opened = OpenFolderSecurity(named);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!opened || !GetFileInformationByHandle(opened.get(), &information))
        return "cannot be opened";
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "is a link";
    const std::string resolved = FinalPathOf(opened.get());
    if (resolved.empty())
        return "cannot be resolved";
    if (OthersCanChangeFolder(opened.get(), FolderRole::Tree))
        return "may be changed by others than administrators";
    // Every folder above it, up to the drive's root ("\\?\C:\", which keeps its backslash).
    const bool onLocalDrive =
        resolved.size() > 7 && resolved.compare(0, 4, "\\\\?\\") == 0 && resolved[5] == ':' && resolved[6] == '\\';
    if (!onLocalDrive)
        return "is not on a drive of this computer";
    std::string above = resolved;
    for (;;) {
        const size_t cut = above.find_last_of('\\');
        if (cut < 6) break;
        const bool root = cut == 6;
        above.resize(root ? 7 : cut);
        const UniqueFileHandle ancestor = OpenFolderSecurity(above);
        if (!ancestor || OthersCanChangeFolder(ancestor.get(), FolderRole::Ancestor))
            return "lies in a folder where others than administrators may rename or replace what it holds";
        if (root) break;
    }
    return nullptr;
}

Outcome TakeBackPendingOperationsIn(const std::vector<std::string>& folders, int& takenBack) {
    takenBack = 0;
    std::vector<std::string> resolvedFolders;
    for (const std::string& folder : folders) resolvedFolders.push_back(ResolvedPath(folder));
    // Other programs may add pairs meanwhile: a list that changed between the
    // two reads is looked at anew.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<wchar_t> stored;
        if (const Outcome read = ReadRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingOperations, stored);
            !read)
            return read;
        const std::wstring_view storedText(stored.data(), stored.size());
        const std::vector<PendingOperation<wchar_t>> operations = ReadPendingOperations(storedText);
        int count = 0;
        const std::vector<bool> removed = PairsInFolders(operations, resolvedFolders, count);
        if (count == 0) return Outcome();
        const std::vector<wchar_t> kept = WithoutPendingOperations(storedText, operations, removed);
        std::vector<wchar_t> again;
        if (const Outcome read = ReadRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingOperations, again);
            !read)
            return read;
        if (again != stored) continue;
        const Outcome written = WriteRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManagerKey, kPendingOperations,
                                                       std::wstring_view(kept.data(), kept.size()));
        if (written) takenBack = count;
        return written;
    }
    return Outcome::Failure(ERROR_RETRY);
}
