// Which keys of a toolbar.ini section can read as a given value, from the
// section's lines as the system hands them over whole ("key=value", each line
// ending in a zero byte). The system's read of one key only trims and unquotes
// the value of that key's first line, so a key none of whose lines holds the
// text cannot read as it; this lets a caller skip that read for such keys.
// Pure: no Windows header.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// `key` trimmed of blanks and tabs, with A..Z folded to a..z; "" for a key
// with a byte of 128 or more, which the system compares by rules of its own.
std::string FoldProfileKey(std::string_view key);

struct ProfileKeyLines {
    std::string foldedKey;
    bool holdText;  // whether any line of the key holds the text after its "="
};

// One entry per folded key of the lines (keys that fold to "" left out),
// sorted by folded key.
std::vector<ProfileKeyLines> KeysWhoseLinesHold(std::string_view sectionLines, std::string_view text);
// The entry of `key` (folded here); null when the lines name no such key.
const ProfileKeyLines* FindProfileKey(const std::vector<ProfileKeyLines>& keys, std::string_view key);
