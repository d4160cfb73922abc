#include "component_cipher.h"

#include "cipher_format.h"
#include "crypto_api.h"

static std::string_view TextOrEmpty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

std::optional<std::string> EncryptToRawForm(const char* passPhrase, const char* plainText) {
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(TextOrEmpty(passPhrase))) return std::nullopt;
    std::string raw(kHeaderMarker);
    raw += WithTrailerMarker(TextOrEmpty(plainText));
    if (!crypto.EncryptBytes(raw.data() + kMarkerLength, raw.size() - kMarkerLength, true)) return std::nullopt;
    return raw;
}

std::optional<std::string> EncryptText(const char* passPhrase, const char* plainText) {
    auto raw = EncryptToRawForm(passPhrase, plainText);
    if (!raw || raw->find('\0') != std::string::npos) return std::nullopt;
    return raw;
}

std::optional<std::string> DecryptText(const char* passPhrase, const char* encryptedText) {
    std::string bytes(CiphertextPart(TextOrEmpty(encryptedText)));
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(TextOrEmpty(passPhrase))) return std::nullopt;
    if (!crypto.DecryptBytes(bytes.data(), bytes.size(), true)) return std::nullopt;
    return std::string(TextOfDecrypted(bytes));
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

std::string EncryptFileContents(const char* path, const std::string& filePassPhrase) {
    if (filePassPhrase.empty()) return std::string();
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(filePassPhrase)) return std::string();
    UniqueFileHandle reader = OpenExisting(path, GENERIC_READ);
    if (!reader) return std::string();
    UniqueFileHandle writer = OpenExisting(path, GENERIC_WRITE);
    if (!writer) return std::string();
    char section[kFileSectionSize];
    DWORD length = 0;
    // A short section, even an empty one, is the last.
    do {
        if (!ReadSection(reader.get(), section, length)) break;
        if (!crypto.EncryptBytes(section, length, true)) break;
        DWORD written = 0;
        if (!WriteFile(writer.get(), section, length, &written, nullptr) || written != length) break;
    } while (length == kFileSectionSize);
    return std::string();
}

std::string DecryptFileContents(const char* path, const std::string& filePassPhrase) {
    if (filePassPhrase.empty()) return std::string();
    TCryptoAPI crypto(CALG_RC4);
    if (!crypto.SetKey(filePassPhrase)) return std::string();
    UniqueFileHandle reader = OpenExisting(path, GENERIC_READ);
    if (!reader) return std::string();
    std::string contents;
    char section[kFileSectionSize];
    DWORD length = 0;
    do {
        if (!ReadSection(reader.get(), section, length)) break;
        if (!crypto.DecryptBytes(section, length, true)) return std::string();
        contents.append(section, length);
    } while (length == kFileSectionSize);
    return std::string(TextBeforeZero(contents));
}
