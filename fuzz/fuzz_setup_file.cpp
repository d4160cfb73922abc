// The setup stub's reading of its own file: any headers and any tail give a
// place or none, never a read outside them; a place found lies wholly before
// its trailer, and the trailer composed from it is read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto end = SetupFileDataEnd(bytes, size)) FUZZ_CHECK(*end <= size);
    const std::string_view tail = bytes.substr(size > kSetupFileTailBytes ? size - kSetupFileTailBytes : 0);
    const auto place = FindArchive(tail, size);
    if (!place) return 0;
    FUZZ_CHECK(place->size > 0);
    FUZZ_CHECK(place->offset + place->size + kSetupFileTrailerBytes <= size);
    const std::string trailer = ComposeSetupFileTrailer(*place);
    FUZZ_CHECK(tail.find(trailer) != std::string_view::npos);
    const auto again = FindArchive(trailer, place->offset + place->size + kSetupFileTrailerBytes);
    FUZZ_CHECK(again && again->offset == place->offset && again->size == place->size &&
               std::memcmp(again->digest, place->digest, kSha256Bytes) == 0);
    return 0;
}
