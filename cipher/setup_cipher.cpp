/*
 * Decodes stored letters to raw bytes, then decrypts them with a key made for that one call,
 * keeping a missing key (nullopt) apart from unreadable data ("").
 */
#include "setup_cipher.h"

#include "cipher_format.h"
#include "crypto_api.h"
#include "letter_pairs.h"

std::optional<std::string> RC4ToText(const std::string& encryptedText, const std::string& passPhrase) {
    if (!StartsWithHeaderMarker(encryptedText)) return encryptedText;
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(passPhrase)) return std::nullopt;
    std::string decrypted = crypto.Decrypt(std::string_view(encryptedText).substr(kMarkerLength));
    // A failed decryption arrives here as "", too short for the trailer marker, so both failures
    // end in the same empty result.
    auto plain = TextBeforeTrailerMarker(decrypted);
    return plain ? std::string(*plain) : std::string();
}

std::optional<std::string> LetterPairsToText(const std::string& stored, const std::string& passPhrase) {
    auto bytes = LetterPairsToBytes(stored);
    if (!bytes) return std::string();
    return RC4ToText(*bytes, passPhrase);
}
