// The layout of a setup file, the one file a parent downloads: the setup
// stub (a PE program), then the package's files in one cabinet archive, then
// a trailer of 64 bytes that says where the archive lies and carries its
// SHA-256, then, once the file is signed, the certificate table. The trailer
// ends where the certificate table begins (signing tools may put up to 7 zero
// bytes before it, which align the table to 8), or at the end of an unsigned
// file. package-make writes it; the stub reads it. Pure: no Windows header.
//
// Trailer: "KSFXARC1", the archive's offset and size (64-bit little endian),
// its SHA-256, "KSFXEND1".
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sha256.h"

inline constexpr size_t kSetupFileTrailerBytes = 64;
// The trailer and what may stand between it and the certificate table.
inline constexpr size_t kSetupFileTailBytes = kSetupFileTrailerBytes + 7;
// How many bytes from the start of the file SetupFileDataEnd reads (or all of a shorter file).
inline constexpr size_t kSetupFileHeaderBytes = 4096;

struct ArchivePlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    unsigned char digest[kSha256Bytes] = {};
};

// The 64 bytes of the trailer for `place`.
std::string ComposeSetupFileTrailer(const ArchivePlace& place);

// Where the trailer must end in a file of `fileLength` bytes whose first
// bytes are `headers`: where the certificate table of the PE security
// directory begins, or the file's end when it has none. nullopt when the
// headers are no PE image, or the table does not lie within the file.
std::optional<std::uint64_t> SetupFileDataEnd(std::string_view headers, std::uint64_t fileLength);

// The archive's place, read from `tail`, the bytes just before `dataEnd` (up
// to kSetupFileTailBytes of them). nullopt when no trailer ends there (after
// at most 7 zero bytes), or the archive it names is empty or does not lie
// wholly before it.
std::optional<ArchivePlace> FindArchive(std::string_view tail, std::uint64_t dataEnd);

// Whether `name` may be the name of an entry in the archive: a plain name
// (package_names.h) of printable ASCII characters, or "Cache\" and such a name.
bool IsArchiveEntryName(std::string_view name);
