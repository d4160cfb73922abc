// The setup program's side of the text cipher: it only reads values that the
// toolbar wrote, from their stored (letter-pair) form. What to show when no key
// can be made is the caller's to decide.
#pragma once
#include <optional>
#include <string>

// The plain text of a raw encrypted text: input without the header marker is
// plain text and comes back unchanged; a failed decryption or a missing trailer
// marker gives "". nullopt when no key can be made (the caller decides what to show).
std::optional<std::string> RC4ToText(const std::string& encryptedText, const std::string& passPhrase);
// The plain text of a stored (letter-pair) value, "" for an odd length; a
// letter outside 'A'..'P' is not refused but decoded by the same arithmetic as
// the others (letter_pairs.h). `passPhrase` is used as given (the setup program
// passes its module key with a..z raised to A..Z). nullopt when no key can be made.
std::optional<std::string> LetterPairsToText(const std::string& stored, const std::string& passPhrase);
