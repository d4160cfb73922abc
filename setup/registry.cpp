#include "registry.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "wide_text.h"

namespace {

std::string WithoutLeadingBackslash(const std::string& path) {
    return !path.empty() && path[0] == '\\' ? path.substr(1) : path;
}

// The system's form of a value name: null for the key's default value.
struct ValueName {
    explicit ValueName(const std::string& name) : wide(name) {}
    operator const wchar_t*() const { return wide.empty() ? nullptr : wide.c_str(); }
    WideText wide;
};

// A string value's data (UTF-16, `size` bytes) as UTF-8, up to its first zero
// character; an odd last byte is no character.
std::string TextOfData(const std::vector<wchar_t>& data, DWORD size) {
    const size_t characters = size / sizeof(wchar_t);
    return Utf8(std::wstring_view(data.data(), wcsnlen(data.data(), characters)));
}

// Opens the key; `status` (when given) receives what the system answered.
UniqueRegKey OpenKey(HKEY root, const std::string& path, REGSAM access, Outcome* status = nullptr) {
    UniqueRegKey key;
    HKEY opened = nullptr;
    const Outcome answered(
        static_cast<unsigned long>(RegOpenKeyExW(root, WideText(WithoutLeadingBackslash(path)).c_str(), 0, access, &opened)));
    if (answered) key.reset(opened);
    if (status) *status = answered;
    return key;
}

UniqueRegKey CreateKey(HKEY root, const std::string& path, REGSAM access, Outcome& status) {
    UniqueRegKey key;
    HKEY created = nullptr;
    status = Outcome(static_cast<unsigned long>(RegCreateKeyExW(root, WideText(WithoutLeadingBackslash(path)).c_str(), 0,
                                                                nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                                                &created, nullptr)));
    if (status) key.reset(created);
    return key;
}

// A deletion of something that is not there counts as done; any other answer
// (access denied above all) is what it is.
bool IsNotThere(unsigned long status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }
// No key's name is longer than 255 characters: a path with a longer one names
// nothing (the system answers such a name with errors of all kinds).
bool NamesNoKey(const std::string& path) {
    size_t start = 0;
    for (size_t end; (end = path.find('\\', start)) != std::string::npos; start = end + 1)
        if (end - start > 255) return true;
    return path.size() - start > 255;
}
Outcome DeletionOutcome(LONG status) {
    return IsNotThere(static_cast<unsigned long>(status)) ? Outcome() : Outcome(static_cast<unsigned long>(status));
}

}  // namespace

UniqueRegKey OpenKeyReadOnly(HKEY root, const std::string& path) {
    for (REGSAM access : {REGSAM(KEY_READ), REGSAM(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | READ_CONTROL),
                          REGSAM(KEY_QUERY_VALUE)}) {
        if (UniqueRegKey key = OpenKey(root, path, access)) return key;
    }
    return UniqueRegKey();
}

namespace {

// The value's text when its type is REG_SZ, or REG_EXPAND_SZ where `expandable`
// allows it; "" otherwise.
std::string ReadTextValue(HKEY key, const std::string& name, bool expandable) {
    const auto isText = [expandable](DWORD type) { return type == REG_SZ || (expandable && type == REG_EXPAND_SZ); };
    const ValueName valueName(name);
    // The value may change between the size query and the read: retry a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
        if (!isText(type) || size == 0) return {};
        // One spare zero character, so data stored without a terminator still ends.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
        DWORD readSize = size;
        LONG status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                       &readSize);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS || !isText(type)) return {};
        if (readSize > size) readSize = size;
        return TextOfData(data, readSize);
    }
    return {};
}

std::string ReadStringValue(HKEY key, const std::string& name) { return ReadTextValue(key, name, false); }

}  // namespace

std::string ReadRegistryText(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key ? ReadStringValue(key.get(), name) : std::string();
}

std::string ReadRegistryCommand(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key ? ReadTextValue(key.get(), name, true) : std::string();
}

std::vector<std::string> ReadTextOfEachSubkey(HKEY root, const std::string& path, const std::string& name,
                                              REGSAM view) {
    std::vector<std::string> texts;
    const UniqueRegKey key = OpenKey(root, path, KEY_READ | view);
    for (DWORD index = 0; key; ++index) {
        wchar_t subkey[256];
        DWORD size = 256;
        if (RegEnumKeyExW(key.get(), index, subkey, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (const UniqueRegKey entry = OpenKey(key.get(), Utf8(std::wstring_view(subkey, size)), KEY_QUERY_VALUE | view)) {
            std::string text = ReadStringValue(entry.get(), name);
            if (!text.empty()) texts.push_back(std::move(text));
        }
    }
    return texts;
}

bool RegistryValueExists(HKEY root, const std::string& path, const std::string& name) {
    UniqueRegKey key = OpenKeyReadOnly(root, path);
    return key && RegQueryValueExW(key.get(), ValueName(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryKeyExists(HKEY root, const std::string& path) { return bool(OpenKey(root, path, KEY_QUERY_VALUE)); }

bool RegistryKeyHasSubkeys(HKEY root, const std::string& path) {
    const UniqueRegKey key = OpenKeyReadOnly(root, path);
    DWORD subkeyCount = 0;
    return key && RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS && subkeyCount > 0;
}

Outcome SetStringValue(HKEY key, const std::string& name, const std::string& text) {
    const WideText wide(text);
    return Outcome(static_cast<unsigned long>(RegSetValueExW(key, ValueName(name), 0, REG_SZ,
                                                             reinterpret_cast<const BYTE*>(wide.c_str()),
                                                             static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)))));
}

Outcome WriteRegistryTexts(HKEY root, const std::string& path, std::initializer_list<NamedText> values) {
    Outcome written;
    UniqueRegKey key = CreateKey(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, written);
    if (!key) return written;
    for (const NamedText& value : values) written &= SetStringValue(key.get(), value.first, value.second);
    return written;
}

Outcome WriteRegistryText(HKEY root, const std::string& path, const std::string& name, const std::string& text) {
    Outcome opened;
    UniqueRegKey key = CreateKey(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, opened);
    return key ? SetStringValue(key.get(), name, text) : opened;
}

Outcome WriteRegistryDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
    Outcome opened;
    UniqueRegKey key = CreateKey(root, path, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, opened);
    if (!key) return opened;
    return Outcome(static_cast<unsigned long>(RegSetValueExW(key.get(), ValueName(name), 0, REG_DWORD,
                                                             reinterpret_cast<const BYTE*>(&value), sizeof value)));
}

Outcome DeleteRegistryValue(HKEY root, const std::string& path, const std::string& name) {
    if (NamesNoKey(WithoutLeadingBackslash(path))) return Outcome();
    Outcome opened;
    UniqueRegKey key = OpenKey(root, path, KEY_SET_VALUE, &opened);
    if (key) return DeletionOutcome(RegDeleteValueW(key.get(), ValueName(name)));
    if (IsNotThere(opened.Error())) return Outcome();
    // Refused: gone only when a key that can be read shows no such value.
    UniqueRegKey readable = OpenKeyReadOnly(root, path);
    if (readable &&
        IsNotThere(static_cast<unsigned long>(
            RegQueryValueExW(readable.get(), ValueName(name), nullptr, nullptr, nullptr, nullptr))))
        return Outcome();
    return opened;
}

namespace {

// Whether `key`, opened with REG_OPTION_OPEN_LINK, is a registry link: a
// link's only value is its target, SymbolicLinkValue of type REG_LINK.
bool IsRegistryLink(HKEY key) {
    DWORD type = REG_NONE;
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

// Deletes the link `key` itself through its handle (RegDeleteKey opens the
// name it is given, follows the link and deletes its target), with the
// native call that Microsoft documents for drivers as ZwDeleteKey.
Outcome DeleteLinkItself(HKEY key) {
    using NtDeleteKeyFunction = LONG(NTAPI*)(HANDLE);
    using StatusToErrorFunction = ULONG(NTAPI*)(LONG);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto deleteKey = reinterpret_cast<NtDeleteKeyFunction>(
        reinterpret_cast<void*>(ntdll ? GetProcAddress(ntdll, "NtDeleteKey") : nullptr));
    const auto toError = reinterpret_cast<StatusToErrorFunction>(
        reinterpret_cast<void*>(ntdll ? GetProcAddress(ntdll, "RtlNtStatusToDosError") : nullptr));
    if (!deleteKey || !toError) return Outcome::Failure(ERROR_PROC_NOT_FOUND);
    return Outcome(toError(deleteKey(key)));
}

}  // namespace

Outcome DeleteRegistryTree(HKEY root, const std::string& rawPath) {
    const std::string path = WithoutLeadingBackslash(rawPath);
    if (NamesNoKey(path)) return Outcome();
    {
        // Opened as itself, were it a link; with the right to delete it where that is granted.
        const WideText widePath(path);
        HKEY opened = nullptr;
        LONG found = RegOpenKeyExW(root, widePath.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | DELETE, &opened);
        if (found != ERROR_SUCCESS)
            found = RegOpenKeyExW(root, widePath.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &opened);
        if (found != ERROR_SUCCESS)
            return IsNotThere(static_cast<unsigned long>(found)) ? Outcome() : Outcome(static_cast<unsigned long>(found));
        const UniqueRegKey itself(opened);
        if (IsRegistryLink(itself.get())) return DeleteLinkItself(itself.get());
    }
    {
        Outcome opened;
        UniqueRegKey key = OpenKey(root, path, KEY_ALL_ACCESS, &opened);
        if (!key) return opened;
        DWORD subkeyCount = 0;
        DWORD longestName = 0;
        if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeyCount, &longestName, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            std::vector<wchar_t> name(static_cast<size_t>(longestName) + 2);
            for (DWORD index = subkeyCount; index > 0; --index) {
                DWORD nameSize = static_cast<DWORD>(name.size());
                if (RegEnumKeyExW(key.get(), index - 1, name.data(), &nameSize, nullptr, nullptr, nullptr,
                                  nullptr) == ERROR_SUCCESS)
                    (void)DeleteRegistryTree(root, path + "\\" + Utf8(std::wstring_view(name.data(), nameSize)));
            }
        }
    }
    // A subkey left behind makes this deletion fail with the reason.
    return DeletionOutcome(RegDeleteKeyW(root, WideText(path).c_str()));
}

Outcome ReadRegistryMultiText(HKEY root, const std::string& path, const std::string& name, std::vector<wchar_t>& data) {
    data.clear();
    Outcome opened;
    UniqueRegKey key = OpenKey(root, path, KEY_QUERY_VALUE, &opened);
    if (!key) return IsNotThere(opened.Error()) ? Outcome() : opened;
    const ValueName valueName(name);
    // The value may change between the size query and the read: retry a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        const LONG queried = RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size);
        if (IsNotThere(static_cast<unsigned long>(queried))) return Outcome();
        if (queried != ERROR_SUCCESS) return Outcome(static_cast<unsigned long>(queried));
        if (type != REG_MULTI_SZ) return Outcome();
        std::vector<wchar_t> read(size / sizeof(wchar_t) + 1, L'\0');
        DWORD readSize = size;
        const LONG status =
            RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(read.data()), &readSize);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return Outcome(static_cast<unsigned long>(status));
        if (type != REG_MULTI_SZ) return Outcome();
        read.resize(std::min<DWORD>(readSize, size) / sizeof(wchar_t));
        data = std::move(read);
        return Outcome();
    }
    return Outcome::Failure(ERROR_MORE_DATA);
}

Outcome WriteRegistryMultiText(HKEY root, const std::string& path, const std::string& name, std::wstring_view data) {
    Outcome opened;
    UniqueRegKey key = OpenKey(root, path, KEY_SET_VALUE, &opened);
    if (!key) return opened;
    if (data.empty()) return DeletionOutcome(RegDeleteValueW(key.get(), ValueName(name)));
    return Outcome(static_cast<unsigned long>(
        RegSetValueExW(key.get(), ValueName(name), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size() * sizeof(wchar_t)))));
}

UniqueRegKey OpenUserHive(const std::string& sid, Outcome& status) {
    // MAXIMUM_ALLOWED: each operation opens its own key below with the rights it needs.
    return OpenKey(HKEY_USERS, sid, MAXIMUM_ALLOWED, &status);
}
