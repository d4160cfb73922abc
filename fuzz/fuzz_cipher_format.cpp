// The encrypted text a script hands the component, and the decrypted bytes
// both readings see: whatever the bytes, every part handed back is a piece of
// them in place (no copy, no byte from beyond their end); the header is
// recognised exactly when the text begins with it; the strict reading finds
// a text exactly when the trailer marker ends the bytes, and the lenient one
// stops at the first zero byte. Marking a text and reading it back gives the
// text, in both readings when the text holds no zero byte.
#include <string>
#include <string_view>

#include "cipher_format.h"
#include "fuzz_check.h"

namespace {

// Whether `part` lies inside `whole`, starting `offset` bytes in (an empty part anywhere).
bool IsPieceAt(std::string_view part, std::string_view whole, size_t offset) {
    return part.empty() ||
           (offset <= whole.size() && part.size() <= whole.size() - offset && part.data() == whole.data() + offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(StartsWithHeaderMarker(bytes) == (bytes.substr(0, kMarkerLength) == kHeaderMarker));
    const std::string_view ciphertext = CiphertextPart(bytes);
    FUZZ_CHECK(IsPieceAt(ciphertext, bytes, kMarkerLength));
    FUZZ_CHECK(ciphertext.size() == (size > kMarkerLength ? size - kMarkerLength : 0));
    const std::string encrypted = std::string(kHeaderMarker) + std::string(bytes);
    FUZZ_CHECK(StartsWithHeaderMarker(encrypted) && CiphertextPart(encrypted) == bytes);

    const auto strict = TextBeforeTrailerMarker(bytes);
    const bool marked = size >= kMarkerLength && bytes.substr(size - kMarkerLength) == kTrailerMarker;
    FUZZ_CHECK(strict.has_value() == marked);
    if (strict) FUZZ_CHECK(IsPieceAt(*strict, bytes, 0) && strict->size() == size - kMarkerLength);

    const std::string_view beforeZero = TextBeforeZero(bytes);
    FUZZ_CHECK(IsPieceAt(beforeZero, bytes, 0) && beforeZero.find('\0') == std::string_view::npos);
    FUZZ_CHECK(beforeZero.size() == size || bytes[beforeZero.size()] == '\0');
    const std::string_view lenient = TextOfDecrypted(bytes);
    FUZZ_CHECK(IsPieceAt(lenient, bytes, 0));
    FUZZ_CHECK(lenient.size() == (beforeZero.size() > kMarkerLength ? beforeZero.size() - kMarkerLength : 0));

    // The bytes as a plain text: marked and read back.
    const std::string withTrailer = std::string(bytes) + std::string(kTrailerMarker);
    FUZZ_CHECK(TextBeforeTrailerMarker(withTrailer) == bytes);
    const std::string padded = withTrailer + '\0' + std::string(bytes);
    FUZZ_CHECK(TextBeforeTrailerMarker(padded).has_value() == TextBeforeTrailerMarker(bytes).has_value());
    if (beforeZero.size() == size) {
        FUZZ_CHECK(TextOfDecrypted(withTrailer) == bytes);
        // A zero byte after the trailer ends the lenient reading, whatever follows it.
        FUZZ_CHECK(TextOfDecrypted(padded) == bytes);
    }
    return 0;
}
