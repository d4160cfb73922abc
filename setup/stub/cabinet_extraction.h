// The archive (a cabinet) extracted into the private folder by the system's
// own cabinet.dll, loaded by the system folder's full path (it is not a known
// DLL: a cabinet.dll beside the setup file must never be loaded). Each entry
// must be a plain name or "Cache\" and a plain name, and is made as a new
// file: nothing there is replaced, and no link is followed.
#pragma once
#include <string>

#include "win32/outcome.h"

struct Extraction {
    Outcome outcome;
    std::string step;  // what failed: "cabinet.dll", an entry's name, "the archive"
    int files = 0;
};

Extraction ExtractCabinet(const std::string& archive, const std::string& folder);
