#include "crypto_api.h"

// Asked for explicitly: the base provider would otherwise make a 40-bit key, and
// both deliverables must read what the other wrote on any provider.
static constexpr DWORD kKeyFlags = CRYPT_EXPORTABLE | (128u << 16);

TCryptoAPI::TCryptoAPI(ALG_ID algorithm, HCRYPTPROV provider) : provider_(provider), algorithm_(algorithm) {}

bool TCryptoAPI::SetKey(std::string_view passPhrase) {
    keyReady_ = false;
    key_.reset();
    hash_.reset();
    if (!provider_) return false;
    // Destroyed, with the key, when the object goes; the provider stays.
    if (!CryptCreateHash(provider_, CALG_MD5, 0, 0, hash_.put())) return false;
    if (!CryptHashData(hash_.get(), reinterpret_cast<const BYTE*>(passPhrase.data()),
                       static_cast<DWORD>(passPhrase.size()), 0))
        return false;
    if (!CryptDeriveKey(provider_, algorithm_, hash_.get(), kKeyFlags, key_.put())) return false;
    keyReady_ = true;
    return true;
}

bool TCryptoAPI::EncryptBytes(char* data, size_t length, bool final) {
    if (!keyReady_) return false;
    DWORD dataLength = static_cast<DWORD>(length);
    BYTE none = 0;  // CryptoAPI refuses a null buffer even for no bytes
    BYTE* buffer = data ? reinterpret_cast<BYTE*>(data) : &none;
    return CryptEncrypt(key_.get(), 0, final, 0, buffer, &dataLength, dataLength) != FALSE;
}

bool TCryptoAPI::DecryptBytes(char* data, size_t length, bool final) {
    if (!keyReady_) return false;
    DWORD dataLength = static_cast<DWORD>(length);
    BYTE none = 0;
    BYTE* buffer = data ? reinterpret_cast<BYTE*>(data) : &none;
    return CryptDecrypt(key_.get(), 0, final, 0, buffer, &dataLength) != FALSE;
}
