/*
 * Turns texts and whole files into RC4 ciphertext and back, setting a key from the pass phrase on
 * a fresh cipher object in each operation. A text is laid out with its markers in one buffer and
 * enciphered there; decryption copies the ciphertext part into its own buffer, deciphers it in
 * place and shortens it to the text. Files pass through a stack buffer section by section. Text
 * operations report failure as nullopt; the file operations have no separate failure value.
 */
#include "component_cipher.h"

#include <string_view>

#include "cipher_format.h"
#include "crypto_api.h"

static std::string_view TextOrEmpty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

std::optional<ByteBuffer> EncryptToRawForm(const char* passPhrase, const char* plainText) {
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(TextOrEmpty(passPhrase))) return std::nullopt;
    const std::string_view text = TextOrEmpty(plainText);
    ByteBuffer raw;
    // Reserving the full size first lets the three appends work without moving the block. A 5-byte
    // text takes 16 + 5 + 16 = 37 bytes.
    if (!raw.Reserve(kMarkerLength + text.size() + kMarkerLength) || !raw.Append(kHeaderMarker) ||
        !raw.Append(text) || !raw.Append(kTrailerMarker))
        return std::nullopt;
    // The header marker stays readable; the trailer is enciphered with the text, so 21 of those 37
    // bytes go through the cipher.
    if (!crypto.EncryptBytes(raw.data() + kMarkerLength, raw.size() - kMarkerLength, true)) return std::nullopt;
    return raw;
}

std::optional<ByteBuffer> EncryptText(const char* passPhrase, const char* plainText) {
    auto raw = EncryptToRawForm(passPhrase, plainText);
    if (!raw || raw->view().find('\0') != std::string_view::npos) return std::nullopt;
    return raw;
}

std::optional<ByteBuffer> DecryptText(const char* passPhrase, const char* encryptedText) {
    ByteBuffer bytes;
    if (!bytes.Append(CiphertextPart(TextOrEmpty(encryptedText)))) return std::nullopt;
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(TextOrEmpty(passPhrase))) return std::nullopt;
    if (!crypto.DecryptBytes(bytes.data(), bytes.size(), true)) return std::nullopt;
    bytes.Truncate(TextOfDecrypted(bytes.view()).size());
    return bytes;
}

// Reading and writing share the file: the writer goes over the bytes the reader read.
static UniqueFileHandle OpenExisting(const char* path, DWORD access) {
    return UniqueFileHandle(CreateFileA(path ? path : "", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Up to one section; false when the read fails.
static bool ReadSection(HANDLE file, char* section, DWORD& length) {
    length = 0;
    return ReadFile(file, section, static_cast<DWORD>(kFileSectionSize), &length, nullptr) != FALSE;
}

void EncryptFileContents(const char* path, const char* filePassPhrase) {
    if (TextOrEmpty(filePassPhrase).empty()) return;
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(filePassPhrase)) return;
    UniqueFileHandle reader = OpenExisting(path, GENERIC_READ);
    if (!reader) return;
    // The second handle has its own file position, so each write lands on the bytes just read and
    // does not disturb the next read.
    UniqueFileHandle writer = OpenExisting(path, GENERIC_WRITE);
    if (!writer) return;
    char section[kFileSectionSize];
    DWORD length = 0;
    // A short section, even an empty one, is the last.
    do {
        // A 2500-byte file is read as 1000, 1000 and 500 bytes; one of 2000 bytes takes a third,
        // empty read to end the loop.
        if (!ReadSection(reader.get(), section, length)) break;
        if (!crypto.EncryptBytes(section, length, true)) break;
        DWORD written = 0;
        if (!WriteFile(writer.get(), section, length, &written, nullptr) || written != length) break;
    } while (length == kFileSectionSize);
}

ByteBuffer DecryptFileContents(const char* path, const char* filePassPhrase) {
    if (TextOrEmpty(filePassPhrase).empty()) return ByteBuffer();
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(filePassPhrase)) return ByteBuffer();
    UniqueFileHandle reader = OpenExisting(path, GENERIC_READ);
    if (!reader) return ByteBuffer();
    ByteBuffer contents;
    char section[kFileSectionSize];
    DWORD length = 0;
    do {
        // A failed read keeps the sections deciphered so far, while a failed decryption discards
        // them all.
        if (!ReadSection(reader.get(), section, length)) break;
        if (!crypto.DecryptBytes(section, length, true)) return ByteBuffer();
        if (!contents.Append(std::string_view(section, length))) return ByteBuffer();
    } while (length == kFileSectionSize);
    contents.Truncate(TextBeforeZero(contents.view()).size());
    return contents;
}
