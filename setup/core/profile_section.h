// Which keys of a toolbar.ini section can read as a given value, from the
// section's lines as the system hands them over whole ("key=value", each line
// ending in a zero byte). The system's read of one key only trims and unquotes
// the value of that key's first line, so a key none of whose lines holds the
// text cannot read as it; this lets a caller skip that read for such keys.
// Pure: no Windows header.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

// `key` trimmed of blanks and tabs, with A..Z folded to a..z; "" for a key
// with a byte of 128 or more, which the system compares by rules of its own.
std::string FoldProfileKey(std::string_view key);

// For each folded key of the lines (keys that fold to "" left out): whether
// any of its lines holds `text` after the "=".
std::unordered_map<std::string, bool> KeysWhoseLinesHold(std::string_view sectionLines, std::string_view text);
