// The archive of a setup file: a cabinet (MSZIP-compressed, one folder), the
// format Windows' own cabinet.dll reads with nothing shipped beside it. Written
// by libgcab on Linux (cabinet_writer_gcab.cpp) and by cabinet.dll's
// compression interface on Windows (cabinet_writer_fci.cpp).
#pragma once
#include <string>
#include <vector>

#include "package_files.h"

// Writes each entry's file under its name (names keep "Cache\") into a new
// cabinet at `cabinetPath` (UTF-8). "" when written, else why not.
std::string WriteCabinet(const std::vector<PackageEntry>& entries, const std::string& cabinetPath);
