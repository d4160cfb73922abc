// Version texts compare consistently whatever they hold: the result is -1, 0
// or 1, swapping the sides negates it, and a text equals itself.
#include <string_view>

#include "fuzz_check.h"
#include "version_text.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view both(reinterpret_cast<const char*>(data), size);
    size_t split = both.find('|');
    std::string_view a = both.substr(0, split);
    std::string_view b = split == std::string_view::npos ? std::string_view() : both.substr(split + 1);
    const int forward = CompareVersionText(a, b);
    FUZZ_CHECK(forward >= -1 && forward <= 1);
    FUZZ_CHECK(CompareVersionText(b, a) == -forward);
    FUZZ_CHECK(CompareVersionText(a, a) == 0);
    FUZZ_CHECK(CompareVersionText(a, "") == 0);
    return 0;
}
