// The letter-pair stored form: decoding never crashes, an odd length gives
// nothing, and encoding then decoding gives back every byte string.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "letter_pairs.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto decoded = LetterPairsToBytes(input);
    FUZZ_CHECK(decoded.has_value() == (size % 2 == 0));
    if (decoded) FUZZ_CHECK(decoded->size() == size / 2);
    const std::string stored = TextToLetterPairs(input);
    FUZZ_CHECK(stored.size() == 2 * size);
    FUZZ_CHECK(stored.find_first_not_of("ABCDEFGHIJKLMNOP") == std::string::npos);
    auto back = LetterPairsToBytes(stored);
    FUZZ_CHECK(back && *back == input);
    return 0;
}
