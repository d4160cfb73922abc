// What the package checker reads from a module's file without loading it: the
// header fields that decide who can load it, its export names and its file
// version (pe_machine.h has what the setup program's log reads). Pure: no Windows
// header; every offset is checked against the bytes it is given.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe_machine.h"


struct PeFileVersion {
    std::uint32_t mostSignificant = 0;
    std::uint32_t leastSignificant = 0;
};

struct PeImage {
    std::uint16_t machine = 0;
    bool wide = false;  // PE32+ optional header (a 64-bit image)
    bool isDll = false;
    std::vector<std::string> exportNames;     // as the export table spells them, together no longer than the file
    std::vector<std::string> importedDlls;    // the import table's DLL names, as spelled, together no longer than the file
    std::optional<PeFileVersion> fileVersion;  // from the first version resource
    // Why the system's loader refuses the image though its headers read, in a
    // few words ("its section .text ends at byte 40960, past the end of the
    // file (32768 bytes): the file is cut short"); "" when nothing is seen.
    std::string loaderRefusal;
};

// The image, or nullopt when the bytes are no PE file (no "MZ" header, no "PE"
// signature where it points, an optional header of an unknown kind, or headers
// cut off). An export table, an import table or a version resource that
// cannot be followed reads as none. The loader's refusal is told for: a
// section whose data ends past the end of the file (a copy cut short), headers
// (SizeOfHeaders) longer than the file, and a section that lies outside the
// image's size (SizeOfImage).
std::optional<PeImage> ReadPeImage(std::string_view bytes);

bool ExportsName(const PeImage& image, std::string_view name);
