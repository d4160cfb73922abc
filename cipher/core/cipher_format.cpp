#include "cipher_format.h"

std::string TextToLetterPairs(std::string_view bytes) {
    std::string stored;
    stored.reserve(bytes.size() * 2);
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        stored += static_cast<char>('A' + b % 16);
        stored += static_cast<char>('A' + b / 16);
    }
    return stored;
}

std::optional<std::string> LetterPairsToBytes(std::string_view stored) {
    if (stored.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(stored.size() / 2);
    for (size_t i = 0; i < stored.size(); i += 2) {
        // 8-bit arithmetic: any character pair gives some byte.
        unsigned char low = static_cast<unsigned char>(stored[i] - 'A');
        unsigned char high = static_cast<unsigned char>(stored[i + 1] - 'A');
        bytes += static_cast<char>(static_cast<unsigned char>(low + 16 * high));
    }
    return bytes;
}

bool StartsWithHeaderMarker(std::string_view text) {
    return text.size() >= kMarkerLength && text.compare(0, kMarkerLength, kHeaderMarker) == 0;
}

std::string_view CiphertextPart(std::string_view encrypted) {
    return encrypted.size() > kMarkerLength ? encrypted.substr(kMarkerLength) : std::string_view();
}

std::string WithTrailerMarker(std::string_view plain) {
    std::string text(plain);
    text += kTrailerMarker;
    return text;
}

std::optional<std::string_view> TextBeforeTrailerMarker(std::string_view decrypted) {
    if (decrypted.size() < kMarkerLength) return std::nullopt;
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
    return text.size() > kMarkerLength ? text.substr(0, text.size() - kMarkerLength) : std::string_view();
}
