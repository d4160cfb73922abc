#include "config_file.h"

#include <windows.h>

#include "wide_text.h"

std::string ConfigFile::Read(const std::string& section, const std::string& key, const std::string& fallback) const {
    wchar_t buffer[2048];
    DWORD length = GetPrivateProfileStringW(WideText(section).c_str(), WideText(key).c_str(), WideText(fallback).c_str(), buffer,
                                            2048, WideText(path).c_str());
    return Utf8(std::wstring_view(buffer, length));
}

std::vector<std::string> ConfigFile::ListKeys(const std::string& section) const {
    // The system cuts the last name that does not fit its buffer and returns
    // the stump as a name, which is no key of the file. So the names are read
    // into a larger buffer and only those that end, with their zero, before
    // the last of the 16,384 characters are taken.
    constexpr size_t kListCharacters = 16384;
    std::vector<wchar_t> buffer(2 * kListCharacters, L'\0');
    DWORD length = GetPrivateProfileStringW(WideText(section).c_str(), nullptr, L"", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), WideText(path).c_str());
    std::vector<std::string> keys;
    for (size_t pos = 0; pos < length;) {
        std::wstring_view key(buffer.data() + pos);
        if (key.empty() || pos + key.size() + 1 > kListCharacters - 1) break;
        pos += key.size() + 1;
        keys.push_back(Utf8(key));
    }
    return keys;
}

std::string ConfigFile::ReadSectionLines(const std::string& section) const {
    // The system says "too small" by filling the buffer to two characters short of its end.
    for (DWORD size = 65536; size <= (64u << 20); size *= 2) {
        std::wstring buffer(size, L'\0');
        const DWORD length = GetPrivateProfileSectionW(WideText(section).c_str(), buffer.data(), size, WideText(path).c_str());
        if (length + 2 < size) return Utf8(std::wstring_view(buffer.data(), length));
    }
    return {};
}

Outcome ConfigFile::Write(const std::string& section, const std::string& key, const std::string& text) const {
    return Outcome::FromBool(
        WritePrivateProfileStringW(WideText(section).c_str(), WideText(key).c_str(), WideText(text).c_str(), WideText(path).c_str()));
}

void ConfigFile::Flush() const { WritePrivateProfileStringW(nullptr, nullptr, nullptr, WideText(path).c_str()); }
