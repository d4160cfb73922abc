/*
 * Checks and cuts marked texts by length arithmetic, returning views into the caller's buffer,
 * which must therefore outlive them.
 */
#include "cipher_format.h"

bool StartsWithHeaderMarker(std::string_view text) {
    return text.size() >= kMarkerLength && text.compare(0, kMarkerLength, kHeaderMarker) == 0;
}

std::string_view CiphertextPart(std::string_view encrypted) {
    return encrypted.size() > kMarkerLength ? encrypted.substr(kMarkerLength) : std::string_view();
}

std::optional<std::string_view> TextBeforeTrailerMarker(std::string_view decrypted) {
    if (decrypted.size() < kMarkerLength) return std::nullopt;
    // The size check above keeps this subtraction from wrapping; exactly 16 matching bytes give an
    // empty text, not nullopt.
    size_t textLength = decrypted.size() - kMarkerLength;
    if (decrypted.compare(textLength, kMarkerLength, kTrailerMarker) != 0) return std::nullopt;
    return decrypted.substr(0, textLength);
}

std::string_view TextBeforeZero(std::string_view text) {
    size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::string_view TextOfDecrypted(std::string_view decrypted) {
    std::string_view text = TextBeforeZero(decrypted);
    // With 20 bytes before the zero, 4 remain; with 16 or fewer the result is empty, so the
    // subtraction cannot wrap.
    return text.size() > kMarkerLength ? text.substr(0, text.size() - kMarkerLength) : std::string_view();
}
