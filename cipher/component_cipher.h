// The browser component's side of the text cipher. Every text that enters or
// leaves ends at its first zero byte; a null pointer is the empty text. Each
// operation makes its own cipher context and releases it before returning.
#pragma once
#include <optional>
#include <string>

// The raw form (header marker + ciphertext), whatever bytes the ciphertext holds;
// nullopt when no key can be made or the encryption fails.
std::optional<std::string> EncryptToRawForm(const char* passPhrase, const char* plainText);

// The raw form as a text the component can hand over: nullopt also when the
// ciphertext holds a zero byte, which a zero-terminated text would cut short.
std::optional<std::string> EncryptText(const char* passPhrase, const char* plainText);

// The plain text of a raw form: its first 16 bytes and the last 16 of the
// decrypted text are dropped unseen, so a wrong pass phrase is not detected.
// nullopt when no key can be made or the decryption fails.
std::optional<std::string> DecryptText(const char* passPhrase, const char* encryptedText);

// The files are enciphered in 1000-byte sections, each from the first byte of
// the key stream. An empty file pass phrase (no setting) leaves the file alone.
// Encrypts the file in place, keeping its length; always returns "".
std::string EncryptFileContents(const char* path, const std::string& filePassPhrase);
// The whole decrypted contents up to the first zero byte; the file is not changed.
// "" when the file cannot be opened or the decryption fails.
std::string DecryptFileContents(const char* path, const std::string& filePassPhrase);
