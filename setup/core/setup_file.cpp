#include "setup_file.h"

#include <cstring>

#include "package_names.h"

namespace {

constexpr char kHeadMark[] = "KSFXARC1";
constexpr char kEndMark[] = "KSFXEND1";
constexpr size_t kMarkBytes = 8;

std::uint64_t ReadLittleEndian(std::string_view bytes, size_t at, size_t count) {
    std::uint64_t value = 0;
    for (size_t k = count; k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

void AppendLittleEndian(std::string& out, std::uint64_t value) {
    for (int k = 0; k < 8; ++k) out += static_cast<char>(value >> (8 * k) & 0xFF);
}

bool IsPlainAsciiName(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return WhyNotPlainName(name) == nullptr;
}

}  // namespace

std::string ComposeSetupFileTrailer(const ArchivePlace& place) {
    std::string trailer(kHeadMark, kMarkBytes);
    AppendLittleEndian(trailer, place.offset);
    AppendLittleEndian(trailer, place.size);
    trailer.append(reinterpret_cast<const char*>(place.digest), kSha256Bytes);
    trailer.append(kEndMark, kMarkBytes);
    return trailer;
}

std::optional<std::uint64_t> SetupFileDataEnd(std::string_view headers, std::uint64_t fileLength) {
    if (headers.size() < 0x40 || headers.substr(0, 2) != "MZ") return std::nullopt;
    const std::uint64_t pe = ReadLittleEndian(headers, 0x3C, 4);
    // Signature, file header (20 bytes), then the optional header.
    if (pe + 24 + 2 > headers.size() || headers.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    const std::uint64_t optional = pe + 24;
    const std::uint64_t magic = ReadLittleEndian(headers, optional, 2);
    std::uint64_t countAt, directoriesAt;
    if (magic == 0x10B) {
        countAt = optional + 92;
        directoriesAt = optional + 96;
    } else if (magic == 0x20B) {
        countAt = optional + 108;
        directoriesAt = optional + 112;
    } else {
        return std::nullopt;
    }
    // The security directory is the fifth; its address is a file offset.
    const std::uint64_t securityAt = directoriesAt + 4 * 8;
    if (securityAt + 8 > headers.size()) return std::nullopt;
    if (ReadLittleEndian(headers, countAt, 4) < 5) return fileLength;
    const std::uint64_t tableOffset = ReadLittleEndian(headers, securityAt, 4);
    const std::uint64_t tableSize = ReadLittleEndian(headers, securityAt + 4, 4);
    if (tableOffset == 0 && tableSize == 0) return fileLength;
    if (tableOffset == 0 || tableOffset + tableSize > fileLength) return std::nullopt;
    return tableOffset;
}

std::optional<ArchivePlace> FindArchive(std::string_view tail, std::uint64_t dataEnd) {
    if (tail.size() > kSetupFileTailBytes) tail = tail.substr(tail.size() - kSetupFileTailBytes);
    if (dataEnd < tail.size()) return std::nullopt;
    for (size_t padding = 0; padding <= 7 && padding + kSetupFileTrailerBytes <= tail.size(); ++padding) {
        if (padding && tail[tail.size() - padding] != '\0') break;
        const size_t at = tail.size() - padding - kSetupFileTrailerBytes;
        const std::string_view trailer = tail.substr(at, kSetupFileTrailerBytes);
        if (trailer.substr(0, kMarkBytes) != kHeadMark ||
            trailer.substr(kSetupFileTrailerBytes - kMarkBytes) != kEndMark)
            continue;
        ArchivePlace place;
        place.offset = ReadLittleEndian(trailer, 8, 8);
        place.size = ReadLittleEndian(trailer, 16, 8);
        std::memcpy(place.digest, trailer.data() + 24, kSha256Bytes);
        const std::uint64_t trailerStart = dataEnd - padding - kSetupFileTrailerBytes;
        if (place.size == 0 || place.offset > trailerStart || place.size > trailerStart - place.offset)
            return std::nullopt;
        return place;
    }
    return std::nullopt;
}

bool IsArchiveEntryName(std::string_view name) {
    constexpr std::string_view kCache = "Cache\\";
    if (name.substr(0, kCache.size()) == kCache) name.remove_prefix(kCache.size());
    return IsPlainAsciiName(name);
}
