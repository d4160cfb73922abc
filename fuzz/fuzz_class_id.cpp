// Class identifiers from any module key: always 38 characters of the registry
// form, bytes 0..7 never change, and letter case of the key does not matter.
#include <string>
#include <string_view>

#include "class_id.h"
#include "fuzz_check.h"
#include "path_text.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view key(reinterpret_cast<const char*>(data), size);
    const ClassIdBytes bytes = DeriveClassIdBytes(key);
    const std::string text = FormatClassId(bytes);
    FUZZ_CHECK(text.size() == 38 && text.front() == '{' && text.back() == '}');
    FUZZ_CHECK(text.compare(0, 20, "{4E7BD74F-2B8D-469E-") == 0);
    FUZZ_CHECK(bytes == DeriveClassIdBytes(LowerAsciiLetters(key)));
    FUZZ_CHECK(bytes == DeriveClassIdBytes(UpperAsciiLetters(key)));
    return 0;
}
