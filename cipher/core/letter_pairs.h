// The stored form of an encrypted text, as the registry holds it: every raw byte b
// as the two letters 'A' + b % 16, 'A' + b / 16. Pure: no Windows header.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// Two letters 'A'..'P' per byte.
std::string TextToLetterPairs(std::string_view bytes);
// The bytes of a stored form, pair by pair as ((c1 - 'A') + 16 * (c2 - 'A')) mod 256,
// without rejecting letters outside 'A'..'P'; nullopt for an odd length.
std::optional<std::string> LetterPairsToBytes(std::string_view stored);
