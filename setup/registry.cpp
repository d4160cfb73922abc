#include "registry.h"

#include <vector>

namespace {

std::string WithoutLeadingBackslash(const std::string& path) {
    return !path.empty() && path[0] == '\\' ? path.substr(1) : path;
}

const char* ValueName(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

UniqueRegKey OpenKey(HKEY root, const std::string& path, REGSAM access) {
    UniqueRegKey key;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, WithoutLeadingBackslash(path).c_str(), 0, access, &opened) == ERROR_SUCCESS)
        key.reset(opened);
    return key;
}

UniqueRegKey CreateKey(HKEY root, const std::string& path, REGSAM access) {
    UniqueRegKey key;
    HKEY created = nullptr;
    if (RegCreateKeyExA(root, WithoutLeadingBackslash(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        access, nullptr, &created, nullptr) == ERROR_SUCCESS)
        key.reset(created);
    return key;
}

void WriteValue(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
    if (UniqueRegKey key = CreateKey(root, path, KEY_ALL_ACCESS)) SetStringValue(key.get(), name, text);
}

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

std::string ReadRegValue(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key ? ReadStringValue(key.get(), name) : std::string();
}

bool SetStringValue(HKEY key, const std::string& name, const std::string& text) {
    return RegSetValueExA(key, ValueName(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

std::string ReadClassesValue(const std::string& path, const std::string& name) {
    return ReadRegValue(HKEY_CLASSES_ROOT, path, name);
}

std::string ReadUserValue(const std::string& path, const std::string& name) {
    return ReadRegValue(HKEY_CURRENT_USER, path, name);
}

void WriteClassesValue(const std::string& path, const std::string& name, const std::string& text) {
    WriteValue(HKEY_CLASSES_ROOT, path, name, text);
}

void WriteUserValue(const std::string& path, const std::string& name, const std::string& text) {
    WriteValue(HKEY_CURRENT_USER, path, name, text);
}

void DeleteUserValue(const std::string& path, const std::string& name) {
    if (UniqueRegKey key = OpenKey(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS))
        RegDeleteValueA(key.get(), ValueName(name));
}

void DeleteKeyTree(HKEY root, const std::string& rawPath) {
    const std::string path = WithoutLeadingBackslash(rawPath);
    if (!OpenKey(root, path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | READ_CONTROL)) return;
    {
        UniqueRegKey key = OpenKey(root, path, KEY_ALL_ACCESS);
        if (!key) return;
        DWORD subkeyCount = 0;
        DWORD longestName = 0;
        if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeyCount, &longestName, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            std::vector<char> name(static_cast<size_t>(longestName) + 2);
            for (DWORD index = subkeyCount; index > 0; --index) {
                DWORD nameSize = static_cast<DWORD>(name.size());
                if (RegEnumKeyExA(key.get(), index - 1, name.data(), &nameSize, nullptr, nullptr, nullptr,
                                  nullptr) == ERROR_SUCCESS)
                    DeleteKeyTree(root, path + "\\" + std::string(name.data(), nameSize));
            }
        }
    }
    RegDeleteKeyA(root, path.c_str());
}

void DeleteUserKey(const std::string& path) { DeleteKeyTree(HKEY_CURRENT_USER, path); }

bool HasRegValue(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key && RegQueryValueExA(key.get(), ValueName(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
