// The encrypted-text format that the setup program and the browser component share.
// Pure: no Windows header. Texts are byte strings; nothing is converted between
// character sets.
//
// Raw form of a plain text of n bytes (n + 32 bytes in all):
//   header marker (16 bytes, in clear) + RC4(plain text + trailer marker)
// The stored form of the registry values is in letter_pairs.h.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

// Tells that a value is encrypted; a text that does not begin with it is plain text.
inline constexpr std::string_view kHeaderMarker = "R1C243T4O5R6M7E8";
// Appended to the plain text before encryption and looked for after decryption.
// Changing it makes every value stored so far unreadable.
inline constexpr std::string_view kTrailerMarker = "Q7KV2T9MRX4B8N1Z";
inline constexpr size_t kMarkerLength = 16;
// The file methods encipher a file in sections of this size; the key stream
// starts again at the beginning of every section.
inline constexpr size_t kFileSectionSize = 1000;

bool StartsWithHeaderMarker(std::string_view text);
// The part of an encrypted text after the header marker (empty when there is none),
// the marker itself not compared.
std::string_view CiphertextPart(std::string_view encrypted);
// The strict reading of the setup program: the text before the trailer marker,
// or nullopt when the decrypted bytes do not end with it.
std::optional<std::string_view> TextBeforeTrailerMarker(std::string_view decrypted);
// The lenient reading of the browser component: the decrypted bytes up to their
// first zero byte, less their last 16 bytes, which are not compared.
std::string_view TextOfDecrypted(std::string_view decrypted);
// `text` up to its first zero byte.
std::string_view TextBeforeZero(std::string_view text);
