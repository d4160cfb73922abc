#include "folder_security.h"

#include <aclapi.h>

#include "win32/handles.h"

namespace {

// A SID's bytes, at most `available` of them.
std::string_view SidBytes(const void* sid, size_t available) {
    const auto* bytes = static_cast<const char*>(sid);
    if (!sid || available < 8) return {};
    const size_t size = 8 + 4 * size_t(static_cast<unsigned char>(bytes[1]));
    return size <= available ? std::string_view(bytes, size) : std::string_view();
}

// This program's own user's SID when it runs as an administrator, else "".
struct OwnUser {
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    std::string_view sid;
};

void ReadOwnUser(OwnUser& own) {
    // S-1-5-32-544, the administrators.
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    BOOL isAdministrator = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &isAdministrator) || !isAdministrator) return;
    UniqueKernelHandle token;
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
        !GetTokenInformation(token.get(), TokenUser, own.buffer, sizeof own.buffer, &size))
        return;
    own.sid = SidBytes(reinterpret_cast<TOKEN_USER*>(own.buffer)->User.Sid, SECURITY_MAX_SID_SIZE);
}

// Memory the system allocated with LocalAlloc for the caller.
struct LocalMemoryTraits {
    static HLOCAL Invalid() { return nullptr; }
    static void Close(HLOCAL memory) { LocalFree(memory); }
};
using UniqueLocalMemory = UniqueHandle<HLOCAL, LocalMemoryTraits>;

}  // namespace

bool OthersCanChangeFolder(HANDLE folder, FolderRole role) {
    PSID owner = nullptr;
    PACL accessList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &accessList, nullptr, &descriptor) != ERROR_SUCCESS)
        return true;
    const UniqueLocalMemory held(descriptor);
    OwnUser own;
    ReadOwnUser(own);
    // Without an access list everyone may do everything; an owner may always rewrite it.
    if (!accessList || !IsAdministratorsSid(SidBytes(owner, SECURITY_MAX_SID_SIZE), own.sid)) return true;
    const BYTE* at = reinterpret_cast<const BYTE*>(accessList) + sizeof(ACL);
    const BYTE* end = reinterpret_cast<const BYTE*>(accessList) + accessList->AclSize;
    for (WORD index = 0; index < accessList->AceCount; ++index) {
        if (end - at < static_cast<ptrdiff_t>(sizeof(ACE_HEADER))) return true;
        const auto* header = reinterpret_cast<const ACE_HEADER*>(at);
        if (header->AceSize < sizeof(ACE_HEADER) || header->AceSize > end - at) return true;
        AccessEntry entry;
        entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        switch (header->AceType) {
            case ACCESS_DENIED_ACE_TYPE:
            case ACCESS_DENIED_OBJECT_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_ACE_TYPE:
            case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: entry.kind = AccessEntryKind::Deny; break;
            case ACCESS_ALLOWED_ACE_TYPE: {
                constexpr size_t kSidOffset = offsetof(ACCESS_ALLOWED_ACE, SidStart);
                if (header->AceSize < kSidOffset) return true;
                entry.kind = AccessEntryKind::Allow;
                entry.mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(at)->Mask;
                entry.trustee = SidBytes(at + kSidOffset, header->AceSize - kSidOffset);
                break;
            }
            default: entry.kind = AccessEntryKind::Other; break;
        }
        if (EntryLetsOthersChange(entry, role, own.sid)) return true;
        at += header->AceSize;
    }
    return false;
}
