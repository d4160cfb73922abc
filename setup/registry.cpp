#include "registry.h"

#include <cstring>
#include <vector>

namespace {

std::string WithoutLeadingBackslash(const std::string& path) {
    return !path.empty() && path[0] == '\\' ? path.substr(1) : path;
}

const char* ValueName(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

// Reg* functions return their status instead of setting the thread's last
// error; a failure is left there too, so that a caller can tell why a step
// failed as after any other system call.
bool Succeeded(LONG status) {
    if (status != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
}

UniqueRegKey OpenKey(HKEY root, const std::string& path, REGSAM access) {
    UniqueRegKey key;
    HKEY opened = nullptr;
    if (Succeeded(RegOpenKeyExA(root, WithoutLeadingBackslash(path).c_str(), 0, access, &opened))) key.reset(opened);
    return key;
}

UniqueRegKey CreateKey(HKEY root, const std::string& path, REGSAM access) {
    UniqueRegKey key;
    HKEY created = nullptr;
    if (Succeeded(RegCreateKeyExA(root, WithoutLeadingBackslash(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  access, nullptr, &created, nullptr)))
        key.reset(created);
    return key;
}

bool IsGone(LONG status) { return status == ERROR_FILE_NOT_FOUND || Succeeded(status); }

}  // namespace

UniqueRegKey OpenKeyReadOnly(HKEY root, const std::string& path) {
    for (REGSAM access : {REGSAM(KEY_READ), REGSAM(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | READ_CONTROL),
                          REGSAM(KEY_QUERY_VALUE)}) {
        if (UniqueRegKey key = OpenKey(root, path, access)) return key;
    }
    return UniqueRegKey();
}

std::string ReadStringValue(HKEY key, const std::string& name) {
    // The value may change between the size query and the read: retry a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(key, ValueName(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
        if (type != REG_SZ || size == 0) return {};
        // One spare zero byte, so data stored without a terminator still ends.
        std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
        DWORD readSize = size;
        LONG status = RegQueryValueExA(key, ValueName(name), nullptr, &type,
                                       reinterpret_cast<BYTE*>(data.data()), &readSize);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS || type != REG_SZ) return {};
        if (readSize > size) readSize = size;
        return std::string(data.data(), strnlen(data.data(), readSize));
    }
    return {};
}

std::string ReadRegistryText(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key ? ReadStringValue(key.get(), name) : std::string();
}

std::string ReadRegistryCommand(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    if (!key) return {};
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), ValueName(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0 ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    if (RegQueryValueExA(key.get(), ValueName(name), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return std::string(data.data());
}

bool RegistryValueExists(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key && RegQueryValueExA(key.get(), ValueName(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryKeyExists(HKEY root, const std::string& path) { return bool(OpenKey(root, path, KEY_QUERY_VALUE)); }

bool SetStringValue(HKEY key, const std::string& name, const std::string& text) {
    return Succeeded(RegSetValueExA(key, ValueName(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>(text.size() + 1)));
}

bool WriteRegistryTexts(HKEY root, const std::string& path, std::initializer_list<NamedText> values) {
    UniqueRegKey key = CreateKey(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    if (!key) return false;
    bool written = true;
    for (const NamedText& value : values) written = SetStringValue(key.get(), value.first, value.second) && written;
    return written;
}

bool WriteRegistryText(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
    UniqueRegKey key = CreateKey(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    return key && SetStringValue(key.get(), name, text);
}

bool WriteRegistryDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
    UniqueRegKey key = CreateKey(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    return key && RegSetValueExA(key.get(), ValueName(name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
}

bool DeleteRegistryValue(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKey(root, path, KEY_SET_VALUE);
    if (!key) return !RegistryValueExists(root, path, name);
    return IsGone(RegDeleteValueA(key.get(), ValueName(name)));
}

bool DeleteRegistryKey(HKEY root, const std::string& parentPath, const std::string& name) {
    UniqueRegKey parent = OpenKey(root, parentPath, KEY_SET_VALUE);
    if (parent && IsGone(RegDeleteKeyA(parent.get(), name.c_str()))) return true;
    // Asked afterwards, so that a key that cannot be there (its parent is
    // missing, or its name is one the system refuses) counts as gone.
    return !RegistryKeyExists(root, WithoutLeadingBackslash(parentPath) + "\\" + name);
}

bool DeleteRegistryTree(HKEY root, const std::string& rawPath) {
    const std::string path = WithoutLeadingBackslash(rawPath);
    if (!OpenKey(root, path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | READ_CONTROL)) return true;
    {
        UniqueRegKey key = OpenKey(root, path, KEY_ALL_ACCESS);
        if (!key) return false;
        DWORD subkeyCount = 0;
        DWORD longestName = 0;
        if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeyCount, &longestName, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            std::vector<char> name(static_cast<size_t>(longestName) + 2);
            for (DWORD index = subkeyCount; index > 0; --index) {
                DWORD nameSize = static_cast<DWORD>(name.size());
                if (RegEnumKeyExA(key.get(), index - 1, name.data(), &nameSize, nullptr, nullptr, nullptr,
                                  nullptr) == ERROR_SUCCESS)
                    DeleteRegistryTree(root, path + "\\" + std::string(name.data(), nameSize));
            }
        }
    }
    return IsGone(RegDeleteKeyA(root, path.c_str()));
}
