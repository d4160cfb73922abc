// The setup program's registry: the only file that calls the system's Reg*
// functions. Each operation opens its key from the root with the rights it
// needs, acts and closes it again. A leading backslash in a key path is
// dropped; an empty value name means the key's default value. Reads give the
// empty text for anything that is not there; writes and deletions say whether
// they succeeded. Key paths, names and texts are UTF-8 (wide_text.h); the
// system is asked through its wide-character functions.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/handles.h"
#include "win32/outcome.h"

// Where Windows keeps the program folders, the uninstall entries and RunOnce.
inline constexpr char kWindowsCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Opens `path` under `root` for reading: standard read access, else
// query + enumerate + read-control, else query alone. Empty on failure.
UniqueRegKey OpenKeyReadOnly(HKEY root, const std::string& path);

// A REG_SZ value's text up to its first zero character; "" when the key cannot
// be opened or the value is missing or of any other type. Safe whatever the
// stored size and whether or not the data ends in a zero character.
std::string ReadRegistryText(HKEY root, const std::string& path, const std::string& name);
// A command line as stored: REG_SZ or REG_EXPAND_SZ (not expanded); "" otherwise.
std::string ReadRegistryCommand(HKEY root, const std::string& path, const std::string& name);

// The REG_SZ value `name` of each subkey of `path` that has one, in the
// registry view `view` (KEY_WOW64_64KEY or KEY_WOW64_32KEY).
std::vector<std::string> ReadTextOfEachSubkey(HKEY root, const std::string& path, const std::string& name,
                                              REGSAM view);

// Whether the value exists, whatever its type.
bool RegistryValueExists(HKEY root, const std::string& path, const std::string& name);
// Whether the key can be opened to query its values.
bool RegistryKeyExists(HKEY root, const std::string& path);
// Whether the key holds a subkey; false when it cannot be read (or is not there).
bool RegistryKeyHasSubkeys(HKEY root, const std::string& path);

// Writes `text` as REG_SZ with its terminating zero counted.
Outcome SetStringValue(HKEY key, const std::string& name, const std::string& text);

using NamedText = std::pair<const char*, std::string>;
// Creates the key where it is missing and writes each value as REG_SZ, in
// order, each whatever the one before gave; the first failure is returned.
Outcome WriteRegistryTexts(HKEY root, const std::string& path, std::initializer_list<NamedText> values);
Outcome WriteRegistryText(HKEY root, const std::string& path, const std::string& name, const std::string& text);
// Creates the key where it is missing and writes `value` as REG_DWORD.
Outcome WriteRegistryDword(HKEY root, const std::string& path, const std::string& name, DWORD value);

// Success when the value is gone afterwards (a missing key or value counts as
// gone); a key that refuses to be opened (access denied) is a failure, unless
// it can be read and holds no such value.
Outcome DeleteRegistryValue(HKEY root, const std::string& path, const std::string& name);
// Deletes the key with every subkey, deepest first; success when it is gone
// afterwards (a missing key counts as gone, one that refuses to be opened does not).
// A registry link (REG_OPTION_CREATE_LINK) in the tree, or the key itself
// being one, is deleted as itself: what it points to is never entered or
// deleted (another user's hive is theirs to fill with links to anywhere).
Outcome DeleteRegistryTree(HKEY root, const std::string& path);

// A REG_MULTI_SZ value's data as stored, UTF-16 code units, every zero kept
// (an odd last byte is no unit); empty when the key or value is not there or
// the value is of another type. A failure only when the key or value is there
// and cannot be read.
Outcome ReadRegistryMultiText(HKEY root, const std::string& path, const std::string& name, std::vector<wchar_t>& data);
// Writes `data` unchanged as REG_MULTI_SZ into an existing key; empty data
// deletes the value (an empty list holds nothing).
Outcome WriteRegistryMultiText(HKEY root, const std::string& path, const std::string& name, std::wstring_view data);

// The root of the hive of the user with the security identifier `sid`
// (HKEY_USERS\<sid>, loaded while they are logged on); empty when it cannot
// be opened, with `status` saying why.
UniqueRegKey OpenUserHive(const std::string& sid, Outcome& status);
