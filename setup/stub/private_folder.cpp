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

// Removes the entries of `folder` (with "\"), then the folder; with
// `handOver`, what cannot be removed is handed to the next start. False when
// something stays.
bool RemoveTree(const std::wstring& folder, bool handOver, std::string& refused, bool& handed) {
    bool gone = true;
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
                gone = false;
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                gone &= RemoveTree(path + L"\\", handOver, refused, handed);
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (DeleteFileW(path.c_str())) continue;
            gone = false;
            if (!handOver) continue;
            if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                handed = true;
            else if (refused.empty())
                refused = Utf8(path);
        } while (FindNextFileW(find.get(), &found));
    }
    const std::wstring self = folder.substr(0, folder.size() - 1);
    if (gone && RemoveDirectoryW(self.c_str())) return true;
    if (!handOver) return false;
    // Removed at the next start after the entries handed over before it.
    if (MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        handed = true;
    else if (refused.empty())
        refused = Utf8(self);
    return false;
}

}  // namespace

UniqueSecurityDescriptor PrivateFolderAccess() {
    UniqueSecurityDescriptor descriptor;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateAccess, SDDL_REVISION_1, descriptor.put(), nullptr);
    return descriptor;
}

PrivateFolder MakePrivateFolder() {
    PrivateFolder folder;
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        folder.made = length ? Outcome::Failure(ERROR_BUFFER_OVERFLOW) : Outcome::LastError();
        return folder;
    }
    const UniqueSecurityDescriptor descriptor = PrivateFolderAccess();
    if (!descriptor) {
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

std::string RemovePrivateFolder(const std::string& folder, bool& handedToNextStart, int& waitedMs) {
    std::string refused;
    handedToNextStart = false;
    waitedMs = 0;
    const std::wstring path = WideText(folder).c_str();
    // A module that a registration the install started without waiting
    // (a bundle command) still holds is let go within moments: a few tries
    // before the rest is handed to the next start.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (RemoveTree(path, false, refused, handedToNextStart)) return {};
        Sleep(50);
        waitedMs += 50;
    }
    refused.clear();
    RemoveTree(path, true, refused, handedToNextStart);
    return refused;
}
