// The cipher context of both deliverables: provider, key and hash handles, the
// algorithm and whether a key is ready. The key and the hash go with the
// object, so neither outlives the operation that made it; the provider context
// is borrowed, by default the one of the process (process_provider.h).
#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "process_provider.h"
#include "win32/handles.h"

class TCryptoAPI {
public:
    // Works with `provider`, which must outlive the object: by default the
    // process's context. No provider (0) shows as a failed SetKey.
    explicit TCryptoAPI(ALG_ID algorithm, HCRYPTPROV provider = ProcessProvider());

    // Key of the algorithm derived from the MD5 digest of the pass phrase's bytes:
    // always 128 bits (whatever the provider's default length), no salt.
    bool SetKey(std::string_view passPhrase);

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
    HCRYPTPROV provider_;
    UniqueCryptKey key_;
    UniqueCryptHash hash_;
    ALG_ID algorithm_;
    bool keyReady_ = false;
};
