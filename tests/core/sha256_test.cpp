#include <gtest/gtest.h>

#include <string>

#include "sha256.h"

namespace {

std::string Hex(const unsigned char (&digest)[kSha256Bytes]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string DigestOf(std::string_view bytes) {
    unsigned char digest[kSha256Bytes];
    Sha256Of(bytes, digest);
    return Hex(digest);
}

// FIPS 180-4's examples and NIST's short and long messages, around the block
// edges where padding takes a second block (55, 56 and 64 bytes).
TEST(Sha256, KnownAnswers) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(DigestOf(c.message), c.digest) << c.message.size() << " bytes";
}

// Taken in pieces of any size, the bytes give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string message;
    for (int k = 0; k < 1000; ++k) message += static_cast<char>(k * 31 + 7);
    const std::string whole = DigestOf(message);
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
        Sha256 hash;
        Sha256Start(hash);
        for (size_t at = 0; at < message.size(); at += piece)
            Sha256Update(hash, message.data() + at, std::min(piece, message.size() - at));
        unsigned char digest[kSha256Bytes];
        Sha256Finish(hash, digest);
        EXPECT_EQ(Hex(digest), whole) << "pieces of " << piece;
    }
}

}  // namespace
