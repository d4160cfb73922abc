// The setup program's side of the text cipher: it only reads values that the
// toolbar wrote, from their stored (letter-pair) form.
#pragma once
#include <string>

#include "crypto_api.h"

// The plain text of a raw encrypted text: input without the header marker is
// plain text and comes back unchanged; a failed decryption or a missing trailer
// marker gives "". Shows "System error: RC4ToText SetKey" when no key can be made.
std::string RC4ToText(const std::string& encryptedText, const std::string& passPhrase);

// The plain text of a stored value ("" for an odd length), decrypted with the
// module key's letters a..z raised to A..Z as the pass phrase.
std::string LetterPairsToText(const std::string& stored, const std::string& moduleKey);
