// The one writer of stored values, the form in which the setup program reads
// the registry values SuperPass, SuperHint and SuperMail that the toolbar
// writes, and the FallbackPass setting of toolbar.ini. For tools and tests;
// neither deliverable writes stored values.
#pragma once
#include <optional>
#include <string>

// The stored (letter-pair) form of `plainText` encrypted with `passPhrase`, as
// the toolbar writes it: the component's raw form, then two letters per byte.
// Both texts end at their first zero byte, as they do for the component; the
// setup program's pass phrase is the module key with a..z raised to A..Z.
// Unlike the component's EncryptString this also writes a ciphertext that holds
// a zero byte: the setup program reads the stored form whole. nullopt when no
// key can be made or the encryption fails.
std::optional<std::string> EncryptToStoredForm(const char* passPhrase, const char* plainText);
