#include "next_start_deletion.h"

#include <windows.h>
#include <aclapi.h>

#include <cstring>
#include <optional>

#include "core/folder_access.h"
#include "core/pending_operations.h"
#include "registry.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// ---- who may change a folder ----------------------------------------------

// A security identifier the program knows, in the system's layout.
struct KnownSid {
    BYTE revision;
    BYTE subAuthorityCount;
    BYTE authority[6];
    DWORD subAuthorities[6];
};
constexpr KnownSid kLocalSystem = {1, 1, {0, 0, 0, 0, 0, 5}, {18}};
constexpr KnownSid kAdministrators = {1, 2, {0, 0, 0, 0, 0, 5}, {32, 544}};
// NT SERVICE\TrustedInstaller, which owns the system's own folders.
constexpr KnownSid kTrustedInstaller = {1, 6, {0, 0, 0, 0, 0, 5}, {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464}};

size_t SidSize(BYTE subAuthorityCount) { return 8 + 4 * size_t(subAuthorityCount); }

// Whether the SID at `sid`, of at most `available` bytes, is `known`.
bool IsSid(const BYTE* sid, size_t available, const KnownSid& known) {
    return available >= 8 && sid[1] == known.subAuthorityCount && available >= SidSize(sid[1]) &&
           memcmp(sid, &known, SidSize(known.subAuthorityCount)) == 0;
}

// The administrators' trustees: the well-known ones, and this program's own
// user when its token is an administrator's (an elevated program; Windows
// makes the Administrators group the owner of what it creates, but a folder
// may name the user himself).
struct Administrators {
    BYTE ownUser[SECURITY_MAX_SID_SIZE] = {};
    size_t ownUserSize = 0;  // 0 when the program is no administrator's

    bool Include(const BYTE* sid, size_t available) const {
        if (IsSid(sid, available, kLocalSystem) || IsSid(sid, available, kAdministrators) ||
            IsSid(sid, available, kTrustedInstaller))
            return true;
        return ownUserSize != 0 && available >= 8 && SidSize(sid[1]) == ownUserSize && available >= ownUserSize &&
               memcmp(sid, ownUser, ownUserSize) == 0;
    }
};

Administrators ReadAdministrators() {
    Administrators administrators;
    BOOL isAdministrator = FALSE;
    if (!CheckTokenMembership(nullptr, const_cast<KnownSid*>(&kAdministrators), &isAdministrator) || !isAdministrator)
        return administrators;
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return administrators;
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return administrators;
    const BYTE* sid = static_cast<const BYTE*>(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    if (SidSize(sid[1]) > sizeof administrators.ownUser) return administrators;
    administrators.ownUserSize = SidSize(sid[1]);
    memcpy(administrators.ownUser, sid, administrators.ownUserSize);
    return administrators;
}

// Memory the system allocated with LocalAlloc for the caller.
struct LocalMemoryTraits {
    static HLOCAL Invalid() { return nullptr; }
    static void Close(HLOCAL memory) { LocalFree(memory); }
};
using UniqueLocalMemory = UniqueHandle<HLOCAL, LocalMemoryTraits>;

// Whether only administrators can change the open folder as `role` needs;
// false when its security cannot be read.
bool OnlyAdministratorsCanChange(HANDLE folder, FolderRole role, const Administrators& administrators) {
    PSID owner = nullptr;
    PACL accessList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &accessList, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const UniqueLocalMemory held(descriptor);
    // Without an access list everyone may do everything; an owner may always rewrite it.
    if (!owner || !administrators.Include(static_cast<const BYTE*>(owner), SECURITY_MAX_SID_SIZE) || !accessList)
        return false;
    const BYTE* at = reinterpret_cast<const BYTE*>(accessList) + sizeof(ACL);
    const BYTE* end = reinterpret_cast<const BYTE*>(accessList) + accessList->AclSize;
    for (WORD index = 0; index < accessList->AceCount; ++index) {
        if (end - at < static_cast<ptrdiff_t>(sizeof(ACE_HEADER))) return false;
        const auto* header = reinterpret_cast<const ACE_HEADER*>(at);
        if (header->AceSize < sizeof(ACE_HEADER) || header->AceSize > end - at) return false;
        AccessEntry entry;
        entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        switch (header->AceType) {
            case ACCESS_DENIED_ACE_TYPE:
            case ACCESS_DENIED_OBJECT_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: entry.kind = AccessEntryKind::Deny; break;
            case ACCESS_ALLOWED_ACE_TYPE: {
                constexpr size_t kSidOffset = offsetof(ACCESS_ALLOWED_ACE, SidStart);
                if (header->AceSize < kSidOffset) return false;
                entry.kind = AccessEntryKind::Allow;
                entry.mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(at)->Mask;
                entry.trusteeIsAdministrators = administrators.Include(at + kSidOffset, header->AceSize - kSidOffset);
                break;
            }
            default: entry.kind = AccessEntryKind::Other; break;
        }
        if (EntryLetsOthersChange(entry, role)) return false;
        at += header->AceSize;
    }
    return true;
}

// Opens a folder itself (never what a link leads to) to read its security.
UniqueFileHandle OpenFolderSecurity(const std::string& path) {
    return UniqueFileHandle(CreateFileW(WideText(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Where the system resolves an open entry ("\\?\C:\...", UTF-8), or "".
std::string FinalPathOf(HANDLE entry) {
    std::vector<WCHAR> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(entry, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) return Utf8(std::wstring_view(path.data(), length));
        path.resize(length + 1);
    }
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
    const Administrators administrators = ReadAdministrators();
    if (!OnlyAdministratorsCanChange(opened.get(), FolderRole::Tree, administrators))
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
        if (!ancestor || !OnlyAdministratorsCanChange(ancestor.get(), FolderRole::Ancestor, administrators))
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
