#include "own_archive.h"

#include <windows.h>

#include <cstring>

#include "core/setup_file.h"
#include "wide_text.h"
#include "win32/handles.h"

namespace {

// Reads `count` bytes at `offset`; fails with ERROR_HANDLE_EOF when the file ends before.
Outcome ReadAt(HANDLE file, std::uint64_t offset, char* into, size_t count) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return Outcome::LastError();
    while (count) {
        DWORD got = 0;
        const DWORD piece = count > (1u << 24) ? (1u << 24) : static_cast<DWORD>(count);
        if (!ReadFile(file, into, piece, &got, nullptr)) return Outcome::LastError();
        if (got == 0) return Outcome::Failure(ERROR_HANDLE_EOF);
        into += got;
        count -= got;
    }
    return Outcome();
}

}  // namespace

OwnArchive ReadOwnArchive(const std::string& path) {
    OwnArchive archive;
    // Nobody may write the file while it is read.
    UniqueFileHandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER length;
    if (!file || !GetFileSizeEx(file.get(), &length)) {
        archive.read = Outcome::LastError();
        return archive;
    }
    const std::uint64_t fileLength = static_cast<std::uint64_t>(length.QuadPart);
    std::string headers(fileLength < kSetupFileHeaderBytes ? fileLength : kSetupFileHeaderBytes, '\0');
    if (!(archive.read = ReadAt(file.get(), 0, headers.data(), headers.size()))) return archive;
    const auto dataEnd = SetupFileDataEnd(headers, fileLength);
    if (!dataEnd) {
        archive.damage = "its headers name no place where its archive ends";
        return archive;
    }
    std::string tail(*dataEnd < kSetupFileTailBytes ? *dataEnd : kSetupFileTailBytes, '\0');
    if (!(archive.read = ReadAt(file.get(), *dataEnd - tail.size(), tail.data(), tail.size()))) return archive;
    const auto place = FindArchive(tail, *dataEnd);
    if (!place) {
        archive.damage = "no trailer of a whole archive ends it (the file is cut short or changed)";
        return archive;
    }
    if (place->size > 0x7FFFFFFF) {
        archive.damage = "its trailer names an archive larger than 2 GB";
        return archive;
    }
    archive.bytes.resize(static_cast<size_t>(place->size));
    if (!(archive.read = ReadAt(file.get(), place->offset, archive.bytes.data(), archive.bytes.size()))) {
        archive.bytes.clear();
        return archive;
    }
    unsigned char digest[kSha256Bytes];
    Sha256Of(archive.bytes, digest);
    if (std::memcmp(digest, place->digest, kSha256Bytes) != 0) {
        archive.bytes.clear();
        archive.damage = "its archive's SHA-256 is not the one its trailer carries";
    }
    return archive;
}
