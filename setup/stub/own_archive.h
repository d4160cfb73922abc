// The archive in the setup file itself (setup/core/setup_file.h): found
// through the PE security directory, signed or not, read into memory once and
// checked against its SHA-256 before anything is written, so that nothing
// read later can differ from what was checked.
#pragma once
#include <optional>
#include <string>

#include "win32/outcome.h"

struct OwnArchive {
    std::string bytes;      // the whole archive, its digest checked
    std::string damage;     // when there is none: why the file is damaged ("" when it could not be read)
    Outcome read;           // how reading the file went
};

// The archive of the setup file at `path` (UTF-8).
OwnArchive ReadOwnArchive(const std::string& path);
