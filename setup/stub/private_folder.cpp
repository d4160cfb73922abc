#include "private_folder.h"

#include <windows.h>

#include <sddl.h>
#include <wincrypt.h>

#include "wide_text.h"
#include "win32/handles.h"

namespace {

// Full control for SYSTEM and Administrators, inherited by files and folders
// inside; "P": nothing inherited from %SystemRoot%\Temp, where users may create.
constexpr wchar_t kPrivateAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr char kHexDigits[] = "0123456789abcdef";

Outcome RandomName(std::string& name) {
    UniqueHandle<HCRYPTPROV, CryptProviderTraits> provider;
    if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return Outcome::LastError();
    unsigned char random[16];
    if (!CryptGenRandom(provider.get(), sizeof random, random)) return Outcome::LastError();
    name = "KestrovaSetup-";
    for (unsigned char b : random) {
        name += kHexDigits[b >> 4];
        name += kHexDigits[b & 15];
    }
    return Outcome();
}

struct LocalMemoryTraits {
    static PSECURITY_DESCRIPTOR Invalid() { return nullptr; }
    static void Close(PSECURITY_DESCRIPTOR memory) { LocalFree(memory); }
};

// Removes the entries of `folder` (with "\"), then the folder.
void RemoveTree(const std::wstring& folder, std::string& refused, bool& handed) {
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(FindFirstFileW((folder + L"*").c_str(), &found));
    if (find) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link is neither followed nor deleted (only an administrator can have made it).
                if (refused.empty()) refused = Utf8(path);
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + L"\\", refused, handed);
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (DeleteFileW(path.c_str())) continue;
            if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                handed = true;
            else if (refused.empty())
                refused = Utf8(path);
        } while (FindNextFileW(find.get(), &found));
    }
    const std::wstring self = folder.substr(0, folder.size() - 1);
    if (RemoveDirectoryW(self.c_str())) return;
    // Removed at the next start after the entries handed over before it.
    if (MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        handed = true;
    else if (refused.empty())
        refused = Utf8(self);
}

}  // namespace

PrivateFolder MakePrivateFolder() {
    PrivateFolder folder;
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        folder.made = length ? Outcome::Failure(ERROR_BUFFER_OVERFLOW) : Outcome::LastError();
        return folder;
    }
    UniqueHandle<PSECURITY_DESCRIPTOR, LocalMemoryTraits> descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateAccess, SDDL_REVISION_1, descriptor.put(), nullptr)) {
        folder.made = Outcome::LastError();
        return folder;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    std::string temp = Utf8(std::wstring_view(windows, length));
    if (temp.back() != '\\') temp += '\\';
    temp += "Temp\\";
    // A name that exists already (by chance or not) is never taken over: another is drawn.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string name;
        if (!(folder.made = RandomName(name))) return folder;
        if (CreateDirectoryW(WideText(temp + name).c_str(), &attributes)) {
            folder.path = temp + name + "\\";
            return folder;
        }
        folder.made = Outcome::LastError();
        if (folder.made.Error() != ERROR_ALREADY_EXISTS) return folder;
    }
    return folder;
}

std::string RemovePrivateFolder(const std::string& folder, bool& handedToNextStart) {
    std::string refused;
    handedToNextStart = false;
    RemoveTree(WideText(folder).c_str(), refused, handedToNextStart);
    return refused;
}
