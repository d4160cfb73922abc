// toolbar.ini as the system's profile functions read it, for the package
// checker: the same sections, keys and values that the setup program is handed,
// with the line each came from. Pure: no Windows header.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ProfileEncoding {
    Ansi,       // bytes of the ANSI code page (code page 1252 is assumed here)
    Utf16Le,    // with its byte-order mark, which the profile functions know
    Utf8Marked, // with a UTF-8 mark, which Windows' profile functions read as text of line 1
};

struct ProfileLine {
    int number = 0;         // 1 for the file's first line
    std::string key;        // trimmed; UTF-8
    std::string value;      // trimmed, one pair of enclosing quotes removed; UTF-8
    bool hasEquals = false;
};

struct ProfileSectionText {
    int number = 0;  // the line of its "[name]"
    std::string name;
    std::vector<ProfileLine> lines;
};

struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::Ansi;
    std::vector<ProfileSectionText> sections;  // in file order, a name given twice twice
    // Lines of the file's bytes (ANSI files only) that are UTF-8 text beyond
    // ASCII: Windows shows each byte as a character of the ANSI code page.
    std::vector<int> utf8Lines;
    // A UTF-8 marked file whose first line, read without the mark, names a
    // section: that section's name. Windows finds none of its keys there.
    std::optional<std::string> sectionAfterMark;
};

// The most characters a value reads as, and the characters of the key list.
inline constexpr size_t kProfileValueCharacters = 2047;
inline constexpr size_t kProfileKeyListCharacters = 16384;

// The file's bytes as the profile functions of Windows read them: a UTF-16 LE
// mark makes the rest UTF-16; any other text is ANSI, a UTF-8 mark included
// (it is then part of the first line). Lines end at CR LF, LF or CR; a line
// whose first non-blank is "[" and that holds a "]" names a section; the other
// lines of a section are keys, up to their first "=". Lines before the first
// section, empty lines and lines beginning with ";" belong to no key.
ProfileText ReadProfileText(std::string_view bytes);

// The first section of that name (ASCII letters compared without case), or null.
const ProfileSectionText* FindProfileSection(const ProfileText& text, std::string_view section);
// The first line of the section whose key folds as `key` does (FoldProfileKey), or null.
const ProfileLine* FindProfileLine(const ProfileText& text, std::string_view section, std::string_view key);
// The value a read of (section, key) gives: at most kProfileValueCharacters
// characters; nullopt for a missing section or key.
std::optional<std::string> ReadProfileValue(const ProfileText& text, std::string_view section, std::string_view key);
// The key names of the section in file order, as far as the key list reaches
// (each name and its zero counted in UTF-16 characters; the last that ends
// before the list's last character is the last one seen).
std::vector<const ProfileLine*> ListProfileKeys(const ProfileText& text, std::string_view section);

// UTF-8 text for bytes of code page 1252: how Windows shows ANSI text.
std::string Utf8FromCodePage1252(std::string_view bytes);
// Whether `text` holds a byte above ASCII and is valid UTF-8 throughout.
bool IsUtf8BeyondAscii(std::string_view text);
