#include "config_file.h"

#include <windows.h>

std::string ConfigFile::Read(const std::string& section, const std::string& key, const std::string& fallback) const {
    char buffer[2048];
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer, sizeof buffer,
                                            path.c_str());
    return std::string(buffer, length);
}

std::vector<std::string> ConfigFile::ListKeys(const std::string& section) const {
    // The system cuts the last name that does not fit its buffer and returns
    // the stump as a name, which is no key of the file. So the names are read
    // into a larger buffer and only those that end, with their zero byte,
    // before the last byte of the 16,384 are taken.
    constexpr size_t kListBytes = 16384;
    std::vector<char> buffer(2 * kListBytes, '\0');
    DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::string> keys;
    for (size_t pos = 0; pos < length;) {
        std::string key(buffer.data() + pos);
        if (key.empty() || pos + key.size() + 1 > kListBytes - 1) break;
        pos += key.size() + 1;
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string ConfigFile::ReadSectionLines(const std::string& section) const {
    // The system says "too small" by filling the buffer to two bytes short of its end.
    for (DWORD size = 65536; size <= (64u << 20); size *= 2) {
        std::string buffer(size, '\0');
        const DWORD length = GetPrivateProfileSectionA(section.c_str(), buffer.data(), size, path.c_str());
        if (length + 2 < size) return buffer.substr(0, length);
    }
    return {};
}

Outcome ConfigFile::Write(const std::string& section, const std::string& key, const std::string& text) const {
    return Outcome::FromBool(WritePrivateProfileStringA(section.c_str(), key.c_str(), text.c_str(), path.c_str()));
}

void ConfigFile::Flush() const { WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); }
