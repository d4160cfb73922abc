// toolbar.ini, read and written through the system's profile functions (wide
// characters: any folder name; texts are UTF-8, wide_text.h).
#pragma once
#include <string>

#include "win32/outcome.h"
#include <vector>

struct ConfigFile {
    std::string path;

    // At most 2047 characters; `fallback` for a missing file, section or key.
    std::string Read(const std::string& section, const std::string& key, const std::string& fallback = "") const;
    // Key names of `section` in file order, as far as 16,384 characters of names reach.
    std::vector<std::string> ListKeys(const std::string& section) const;
    // The whole section as the system hands it over, in UTF-8: its lines
    // ("key=value") in file order, each ending in a zero character. "" for a
    // missing file or section, and for a section that does not fit in 64 Mi
    // characters (the buffer is doubled from 64 Ki characters up to that).
    std::string ReadSectionLines(const std::string& section) const;
    // False when the file cannot be written.
    Outcome Write(const std::string& section, const std::string& key, const std::string& text) const;
    // Makes pending writes reach the file.
    void Flush() const;
};
