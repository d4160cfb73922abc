/*
 * Converts raw bytes to letter pairs and back, low half of the byte first.
 */
#include "letter_pairs.h"

std::string TextToLetterPairs(std::string_view bytes) {
    std::string stored;
    stored.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Made unsigned first, because a negative char would give a negative remainder and
        // characters below 'A'; 0xE9 becomes 'J' (9), then 'O' (14).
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
        // 'J' and 'O' give 9 + 16 * 14 = 233; the cast wraps larger sums, so 'A' and 'Q' give 256,
        // stored as 0.
        bytes += static_cast<char>(static_cast<unsigned char>(low + 16 * high));
    }
    return bytes;
}
