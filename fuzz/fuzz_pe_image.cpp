// Module files as the package checker reads them: any bytes give an image or
// none, never a read outside them; what is read stays within the bytes (each
// export and import name is a text of the file), and reading again gives the
// same, the loader's refusal too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<PeImage> image = ReadPeImage(bytes);
    if (!image) return 0;
    FUZZ_CHECK(bytes.substr(0, 2) == "MZ");
    size_t total = 0;
    for (const std::string& name : image->exportNames) {
        FUZZ_CHECK(name.find('\0') == std::string::npos);
        FUZZ_CHECK(bytes.find(name) != std::string_view::npos);
        total += name.size();
    }
    FUZZ_CHECK(total <= size);
    total = 0;
    for (const std::string& name : image->importedDlls) {
        FUZZ_CHECK(name.find('\0') == std::string::npos);
        FUZZ_CHECK(bytes.find(name) != std::string_view::npos);
        total += name.size();
    }
    FUZZ_CHECK(total <= size);
    // What the loader refuses stays refused (or unreadable) when cut shorter.
    if (!image->loaderRefusal.empty()) {
        const std::optional<PeImage> cut = ReadPeImage(bytes.substr(0, size / 2));
        FUZZ_CHECK(!cut || !cut->loaderRefusal.empty());
    }
    const std::optional<PeImage> again = ReadPeImage(bytes);
    FUZZ_CHECK(again && again->exportNames == image->exportNames && again->machine == image->machine &&
               again->importedDlls == image->importedDlls && again->loaderRefusal == image->loaderRefusal);
    return 0;
}
