// The cipher context of both deliverables: provider, key and hash handles, the
// algorithm and whether a key is ready. The handles go with the object, so a
// context never outlives the operation that made it.
#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "win32/handles.h"

class TCryptoAPI {
public:
    // Acquires a verify-only context of the full-RSA type (the user's default
    // provider unless one is named). A failure shows later as a failed SetKey.
    explicit TCryptoAPI(ALG_ID algorithm, const char* providerName = nullptr);

    // Key of the algorithm derived from the MD5 digest of the pass phrase's bytes:
    // always 128 bits (whatever the provider's default length), no salt.
    bool SetKey(std::string_view passPhrase);
    bool KeyReady() const { return keyReady_; }

    // The decrypted bytes, as many as given; "" without a key or when the
    // decryption fails. The key stream starts afresh with every call.
    // (Inline: only the setup program uses it; the component has no std::string.)
    std::string Decrypt(std::string_view data) {
        std::string bytes(data);
        if (!DecryptBytes(bytes.data(), bytes.size(), true)) return std::string();
        return bytes;
    }

    // In place. With `final` the next call starts the key stream again from
    // its first byte; without, it goes on where this call stopped.
    bool EncryptBytes(char* data, size_t length, bool final);
    bool DecryptBytes(char* data, size_t length, bool final);

private:
    UniqueCryptProvider provider_;
    UniqueCryptKey key_;
    UniqueCryptHash hash_;
    ALG_ID algorithm_;
    bool keyReady_ = false;
};
