#include <gtest/gtest.h>

#include <string>

#include "setup_file.h"

namespace {

void Put32(std::string& bytes, size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k) & 0xFF);
}

// The headers of a PE image (PE32 or PE32+) with `directories` data
// directories, the security directory's offset and size as given.
std::string PeHeaders(bool wide, std::uint32_t directories, std::uint32_t tableOffset, std::uint32_t tableSize) {
    std::string bytes(1024, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 0x3C, 0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    const size_t optional = 0x80 + 24;
    bytes[optional] = 0x0B;
    bytes[optional + 1] = wide ? 0x02 : 0x01;
    const size_t count = optional + (wide ? 108 : 92);
    Put32(bytes, count, directories);
    const size_t security = optional + (wide ? 112 : 96) + 32;
    Put32(bytes, security, tableOffset);
    Put32(bytes, security + 4, tableSize);
    return bytes;
}

TEST(SetupFileDataEnd, IsTheCertificateTableOrTheEnd) {
    const struct {
        const char* label;
        std::string headers;
        std::uint64_t fileLength;
        std::optional<std::uint64_t> end;
    } cases[] = {
        {"unsigned PE32", PeHeaders(false, 16, 0, 0), 5000, 5000},
        {"unsigned PE32+", PeHeaders(true, 16, 0, 0), 5000, 5000},
        {"signed PE32", PeHeaders(false, 16, 4096, 904), 5000, 4096},
        {"signed PE32+", PeHeaders(true, 16, 4096, 904), 5000, 4096},
        {"no security directory", PeHeaders(false, 4, 4096, 904), 5000, 5000},
        {"table past the end", PeHeaders(false, 16, 4096, 905), 5000, std::nullopt},
        {"table at offset 0", PeHeaders(true, 16, 0, 8), 5000, std::nullopt},
        {"no MZ", "PE" + PeHeaders(false, 16, 0, 0).substr(2), 5000, std::nullopt},
        {"cut headers", PeHeaders(false, 16, 0, 0).substr(0, 0x80 + 24 + 96), 5000, std::nullopt},
        {"no PE signature", [] { auto b = PeHeaders(false, 16, 0, 0); b[0x81] = 'X'; return b; }(), 5000, std::nullopt},
        {"unknown optional header", [] { auto b = PeHeaders(false, 16, 0, 0); b[0x80 + 25] = 0x03; return b; }(), 5000,
         std::nullopt},
        {"e_lfanew beyond the headers", [] { auto b = PeHeaders(false, 16, 0, 0); Put32(b, 0x3C, 0xFFFFFFF0); return b; }(),
         5000, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SetupFileDataEnd(c.headers, c.fileLength), c.end) << c.label;
}

ArchivePlace Place(std::uint64_t offset, std::uint64_t size) {
    ArchivePlace place;
    place.offset = offset;
    place.size = size;
    for (size_t k = 0; k < kSha256Bytes; ++k) place.digest[k] = static_cast<unsigned char>(k * 7 + 1);
    return place;
}

TEST(FindArchive, ReadsTheTrailerItComposes) {
    const ArchivePlace written = Place(0x5000, 1234);
    const std::string trailer = ComposeSetupFileTrailer(written);
    ASSERT_EQ(trailer.size(), kSetupFileTrailerBytes);
    // Before it in the tail: the archive's last bytes; after it: the zeros a signing tool may add.
    for (size_t padding = 0; padding <= 7; ++padding) {
        const std::string tail = std::string(7, 'x') + trailer + std::string(padding, '\0');
        const std::uint64_t dataEnd = written.offset + written.size + kSetupFileTrailerBytes + padding;
        const auto read = FindArchive(tail, dataEnd);
        ASSERT_TRUE(read) << padding;
        EXPECT_EQ(read->offset, written.offset);
        EXPECT_EQ(read->size, written.size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->digest), kSha256Bytes),
                  std::string(reinterpret_cast<const char*>(written.digest), kSha256Bytes));
    }
}

TEST(FindArchive, RefusesWhatNoTrailerOfAWholeArchiveEnds) {
    const ArchivePlace place = Place(100, 50);
    const std::string trailer = ComposeSetupFileTrailer(place);
    const std::uint64_t end = 100 + 50 + kSetupFileTrailerBytes;
    auto changed = [&](size_t at) {
        std::string bytes = trailer;
        bytes[at] ^= 0x20;
        return bytes;
    };
    const struct {
        const char* label;
        std::string tail;
        std::uint64_t dataEnd;
    } cases[] = {
        {"cut short by one byte", trailer.substr(0, kSetupFileTrailerBytes - 1), end - 1},
        {"cut in the middle", trailer.substr(0, 30), end - 34},
        {"head mark changed", changed(0), end},
        {"end mark changed", changed(kSetupFileTrailerBytes - 1), end},
        {"eight bytes after it", trailer + std::string(8, '\0'), end + 8},
        {"a byte that is not zero after it", trailer + "\x01", end + 1},
        {"an archive reaching into it", ComposeSetupFileTrailer(Place(100, 51)), end},
        {"an empty archive", ComposeSetupFileTrailer(Place(150, 0)), end},
        {"an offset past it", ComposeSetupFileTrailer(Place(151, 0)), end},
        {"a size that wraps", ComposeSetupFileTrailer(Place(100, ~std::uint64_t(0) - 50)), end},
        {"a file shorter than its tail", trailer, 10},
        {"nothing", "", 0},
    };
    for (const auto& c : cases) EXPECT_FALSE(FindArchive(c.tail, c.dataEnd)) << c.label;
}

TEST(ArchiveEntryNames, ArePlainOrInCache) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"toolbar.ini", true},
        {"Cache\\bundle.cfg", true},
        {"uninstall.exe", true},
        {"Cache\\", false},
        {"cache\\bundle.cfg", false},
        {"Cache\\Cache\\x.dll", false},
        {"Other\\x.dll", false},
        {"Cache/x.dll", false},
        {"..\\x.dll", false},
        {"\\x.dll", false},
        {"C:x.dll", false},
        {"x.dll.", false},
        {"CON", false},
        {"SAMPLE~1.DLL", false},
        {"Zo\xC3\xAB.dll", false},
        {"tab\there", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsArchiveEntryName(c.name), c.allowed) << c.name;
}

}  // namespace
