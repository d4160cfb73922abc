// SHA-256 (FIPS 180-4), for the digest a setup file carries of its archive.
// Pure: no Windows header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kSha256Bytes = 32;

struct Sha256 {
    std::uint32_t state[8];
    std::uint64_t length = 0;  // bytes taken so far
    unsigned char block[64];
    size_t filled = 0;  // bytes waiting in `block`
};

void Sha256Start(Sha256& hash);
void Sha256Update(Sha256& hash, const void* bytes, size_t count);
// Writes the digest of everything taken; `hash` must be started again before reuse.
void Sha256Finish(Sha256& hash, unsigned char (&digest)[kSha256Bytes]);

// The digest of `bytes` in one call.
void Sha256Of(std::string_view bytes, unsigned char (&digest)[kSha256Bytes]);
