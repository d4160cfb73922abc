// Reading an integer from a configuration or registry text never overflows or
// crashes, gives the fallback for anything that is not a number, and agrees
// with the C library on plain decimal numbers that fit 32 bits.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "integer_text.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::int32_t a = ReadIntegerText(text, 1);
    const std::int32_t b = ReadIntegerText(text, 0);
    if (a != b) FUZZ_CHECK(a == 1 && b == 0);  // only the fallback may differ
    if (text.empty()) FUZZ_CHECK(a == 1 && b == 0);
    // Plain decimal: optional sign, then 1..18 digits and nothing else.
    size_t digits = text.find_first_not_of("+-") == 1 || text.find_first_not_of("+-") == 0
                        ? text.find_first_not_of("+-")
                        : std::string::npos;
    if (digits != std::string::npos && digits <= 1 && text.size() > digits && text.size() - digits <= 18 &&
        text.find_first_not_of("0123456789", digits) == std::string::npos) {
        errno = 0;
        long long value = std::strtoll(text.c_str(), nullptr, 10);
        if (value >= INT32_MIN && value <= INT32_MAX) FUZZ_CHECK(a == value && b == value);
    }
    return 0;
}
