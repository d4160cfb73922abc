// Names from toolbar.ini that name the install folder, the main module and the
// FileList files. A name taken as plain stays inside its folder, holds no
// character the system refuses, keeps its last character (no dot, no blank to
// drop), is no device, and is taken in any letter case; a name with a
// separator, a trailing dot or blank added is never taken. The wide length
// counts ASCII bytes one each, never more than two a byte, and adds up over
// joined texts.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "package_names.h"
#include "path_text.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const bool plain = WhyNotPlainName(name) == nullptr;
    FUZZ_CHECK((WhyNotPlainName(UpperAsciiLetters(name)) == nullptr) == plain);
    FUZZ_CHECK((WhyNotPlainName(LowerAsciiLetters(name)) == nullptr) == plain);
    for (const char* added : {".", " ", "\\x", "/x"}) FUZZ_CHECK(WhyNotPlainName(std::string(name) + added) != nullptr);
    FUZZ_CHECK(WhyNotPlainName("x\\" + std::string(name)) != nullptr);
    if (plain) {
        FUZZ_CHECK(IsNameWithinFolder(name));
        FUZZ_CHECK(!IsDeviceName(name));
        FUZZ_CHECK(name.back() != '.' && name.back() != ' ');
        for (char c : name)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 &&
                       std::string_view("<>:\"|?*\\/").find(c) == std::string_view::npos);
    }
    // One wide character for each ASCII byte; never more than two for any byte.
    const size_t wide = WideLength(name);
    FUZZ_CHECK(wide <= 2 * size);
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) FUZZ_CHECK(wide == size);
    FUZZ_CHECK(WideLength(std::string(name).append(name)) == 2 * wide);
    return 0;
}
