#include "sha256.h"

#include <cstring>

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Compress(std::uint32_t (&state)[8], const unsigned char* block) {
    std::uint32_t w[64];
    for (int k = 0; k < 16; ++k)
        w[k] = std::uint32_t(block[4 * k]) << 24 | std::uint32_t(block[4 * k + 1]) << 16 |
               std::uint32_t(block[4 * k + 2]) << 8 | block[4 * k + 3];
    for (int k = 16; k < 64; ++k) {
        const std::uint32_t s0 = Rotate(w[k - 15], 7) ^ Rotate(w[k - 15], 18) ^ (w[k - 15] >> 3);
        const std::uint32_t s1 = Rotate(w[k - 2], 17) ^ Rotate(w[k - 2], 19) ^ (w[k - 2] >> 10);
        w[k] = w[k - 16] + s0 + w[k - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int k = 0; k < 64; ++k) {
        const std::uint32_t t1 =
            h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[k] + w[k];
        const std::uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void Sha256Start(Sha256& hash) {
    static constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(hash.state, kInitial, sizeof kInitial);
    hash.length = 0;
    hash.filled = 0;
}

void Sha256Update(Sha256& hash, const void* bytes, size_t count) {
    const unsigned char* next = static_cast<const unsigned char*>(bytes);
    hash.length += count;
    if (hash.filled) {
        const size_t taken = count < 64 - hash.filled ? count : 64 - hash.filled;
        std::memcpy(hash.block + hash.filled, next, taken);
        hash.filled += taken;
        next += taken;
        count -= taken;
        if (hash.filled < 64) return;
        Compress(hash.state, hash.block);
        hash.filled = 0;
    }
    for (; count >= 64; next += 64, count -= 64) Compress(hash.state, next);
    if (count) std::memcpy(hash.block, next, count);
    hash.filled = count;
}

void Sha256Finish(Sha256& hash, unsigned char (&digest)[kSha256Bytes]) {
    const std::uint64_t bits = hash.length * 8;
    hash.block[hash.filled++] = 0x80;
    if (hash.filled > 56) {
        std::memset(hash.block + hash.filled, 0, 64 - hash.filled);
        Compress(hash.state, hash.block);
        hash.filled = 0;
    }
    std::memset(hash.block + hash.filled, 0, 56 - hash.filled);
    for (int k = 0; k < 8; ++k) hash.block[56 + k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
    Compress(hash.state, hash.block);
    for (int k = 0; k < 8; ++k)
        for (int b = 0; b < 4; ++b) digest[4 * k + b] = static_cast<unsigned char>(hash.state[k] >> (24 - 8 * b));
}

void Sha256Of(std::string_view bytes, unsigned char (&digest)[kSha256Bytes]) {
    Sha256 hash;
    Sha256Start(hash);
    Sha256Update(hash, bytes.data(), bytes.size());
    Sha256Finish(hash, digest);
}
