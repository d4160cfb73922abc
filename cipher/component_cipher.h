// The browser component's side of the text cipher. Every text that enters or
// leaves ends at its first zero byte; a null pointer is the empty text. Each
// operation makes its own cipher context and releases it before returning.
// Results are ByteBuffers: the component carries no std::string.
#pragma once
#include <optional>

#include "byte_buffer.h"

// The raw form (header marker + ciphertext), whatever bytes the ciphertext holds;
// nullopt when no key can be made, the encryption fails or memory runs out.
std::optional<ByteBuffer> EncryptToRawForm(const char* passPhrase, const char* plainText);

// The raw form as a text the component can hand over: nullopt also when the
// ciphertext holds a zero byte, which a zero-terminated text would cut short.
std::optional<ByteBuffer> EncryptText(const char* passPhrase, const char* plainText);

// The plain text of a raw form: its first 16 bytes and the last 16 of the
// decrypted text are dropped unseen, so a wrong pass phrase is not detected.
// nullopt when no key can be made, the decryption fails or memory runs out.
std::optional<ByteBuffer> DecryptText(const char* passPhrase, const char* encryptedText);

// The files are enciphered in 1000-byte sections, each from the first byte of
// the key stream. An empty file pass phrase (not set) leaves the file alone.
// Encrypts the file in place, keeping its length; the result is always the empty text.
void EncryptFileContents(const char* path, const char* filePassPhrase);
// The whole decrypted contents up to the first zero byte; the file is not changed.
// Empty when the file cannot be opened, the decryption fails or memory runs out.
ByteBuffer DecryptFileContents(const char* path, const char* filePassPhrase);
