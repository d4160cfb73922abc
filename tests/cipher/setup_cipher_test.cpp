// The setup program's reading of stored values, against known answers computed
// by tests/cipher/reference_cipher.py (hashlib MD5 and a plain RC4).
#include <gtest/gtest.h>

#include <string>

#include "cipher_format.h"
#include "crypto_api.h"
#include "letter_pairs.h"
#include "setup_cipher.h"
#include "win32/handles.h"

using namespace std::string_literals;

namespace {

// Stored forms made by the reference implementation for module key "kestrova"
// (pass phrase KESTROVA).
const std::string kStoredSecret = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDDONLPHABHDDEOMBKGPGIGLDOONEILMIEPLGMECFKNJHM";
const std::string kStoredEmpty = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDBMPOHFEDAGDGGKLNPOIIALFPPNHIIKKE";
const std::string kStoredWithZeroAndHighBytes =  // "a\0b\xff"
    "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDBPINOHNJDAAAENAMPIEINLKPFLBJNKCFDLKMNCBL";
// Module key "key-\xe4", pass phrase "KEY-\xe4": only a..z are raised.
const std::string kStoredForNonAsciiKey = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDFIBJAHIFGHPIBFGHGMOJCCGNHEADMDGNEPIFCBGBKA";

struct StoredCase {
    const char* what;
    std::string stored;
    std::string passPhrase;
    std::string plain;
};

TEST(LetterPairsToText, ReadsStoredValues) {
    const StoredCase cases[] = {
        {"as stored", kStoredSecret, "KESTROVA", "secret"},
        {"pass phrase taken as given: lower case is another key", kStoredSecret, "kestrova", ""},
        {"wrong pass phrase", kStoredSecret, "KESTROV", ""},
        {"empty plain text", kStoredEmpty, "KESTROVA", ""},
        {"zero and high bytes kept", kStoredWithZeroAndHighBytes, "KESTROVA", "a\0b\xff"s},
        {"a pass phrase with a byte above 127", kStoredForNonAsciiKey, "KEY-\xe4", "plain"},
        {"0xE4 and 0xC4 are different keys", kStoredForNonAsciiKey, "KEY-\xc4", ""},
        {"without header marker: plain text", "BGCGDG", "KESTROVA", "abc"},
        {"lower-case letters by the same arithmetic", "bgcgdg", "KESTROVA", "\x81\x82\x83"},
        {"letters outside A..P by the same arithmetic", "ZA[A", "X", "\x19\x1a"},
        {"empty", "", "KESTROVA", ""},
        {"odd length", "BGCGDGA", "KESTROVA", ""},
        {"valid value with one letter more", kStoredSecret + "A", "KESTROVA", ""},
        {"header marker and fewer than 16 further bytes", TextToLetterPairs("R1C243T4O5R6M7E8" "0123456789"), "KESTROVA", ""},
        {"header marker and nothing else", TextToLetterPairs("R1C243T4O5R6M7E8"), "KESTROVA", ""},
        {"header marker, case differs: plain text", TextToLetterPairs("r1c243t4o5r6m7e8xyz"), "KESTROVA",
         "r1c243t4o5r6m7e8xyz"},
        {"15 characters of the header marker: plain text", TextToLetterPairs("R1C243T4O5R6M7E"), "KESTROVA",
         "R1C243T4O5R6M7E"},
    };
    for (const auto& c : cases) EXPECT_EQ(LetterPairsToText(c.stored, c.passPhrase), c.plain) << c.what;
}

TEST(LetterPairsToText, StoredFormShape) {
    // 32 bytes of raw form for an empty text, 64 letters stored, the first 32 of
    // them the header marker's.
    EXPECT_EQ(kStoredEmpty.size(), 64u);
    EXPECT_EQ(kStoredEmpty.substr(0, 32), "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEID");
    EXPECT_EQ(TextToLetterPairs(kHeaderMarker), kStoredEmpty.substr(0, 32));
    EXPECT_EQ(kStoredSecret.size(), 2 * (6 + 32));
}

TEST(RC4ToText, TellsPlainFromEncryptedByTheHeaderMarker) {
    EXPECT_EQ(RC4ToText("", "KEY"), "");
    EXPECT_EQ(RC4ToText("plain text", "KEY"), "plain text");
    // Decrypted with the wrong pass phrase the trailer marker is missing.
    EXPECT_EQ(RC4ToText(*LetterPairsToBytes(kStoredSecret), "KESTROVB"), "");
    EXPECT_EQ(RC4ToText(*LetterPairsToBytes(kStoredSecret), "KESTROVA"), "secret");
    // The pass phrase is taken as given: the module-key upper-casing is not here.
    EXPECT_EQ(RC4ToText(*LetterPairsToBytes(kStoredSecret), "kestrova"), "");
}

// Known answer: RC4 keyed with MD5("ABC") turns 32 zero bytes into this key stream.
const std::string kKeyStreamOfABC =
    "\xf1\x22\xd0\x49\xc0\xee\x13\x32\x2b\xcc\xbc\x64\xaa\x2a\x0f\x5b"
    "\x48\xd2\xd4\x71\xb1\xd5\x33\x1d\x64\xe2\xe2\x2a\x61\xcf\x04\x8f"s;

UniqueCryptProvider NamedProvider(const char* name) {
    UniqueCryptProvider provider;
    EXPECT_TRUE(CryptAcquireContextA(provider.put(), nullptr, name, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) << name;
    return provider;
}

TEST(TCryptoAPI, DerivesA128BitKeyOrNone) {
    // The key is 128 bits on every provider that can make one.
    {
        TCryptoAPI crypto(CALG_RC4);  // the process's context, of the default provider
        ASSERT_TRUE(crypto.SetKey("ABC"));
        EXPECT_EQ(crypto.Decrypt(std::string(32, '\0')), kKeyStreamOfABC);
    }
    for (const char* name : {MS_ENHANCED_PROV_A, MS_STRONG_PROV_A}) {
        SCOPED_TRACE(name);
        UniqueCryptProvider provider = NamedProvider(name);
        TCryptoAPI crypto(CALG_RC4, provider.get());
        ASSERT_TRUE(crypto.SetKey("ABC"));
        EXPECT_EQ(crypto.Decrypt(std::string(32, '\0')), kKeyStreamOfABC);
    }
    // The base provider, whose default is 40 bits, refuses 128 rather than
    // silently making a key that the other deliverable would not share.
    UniqueCryptProvider baseProvider = NamedProvider(MS_DEF_PROV_A);
    TCryptoAPI base(CALG_RC4, baseProvider.get());
    EXPECT_FALSE(base.SetKey("ABC"));
    EXPECT_EQ(base.Decrypt(std::string(16, '\0')), "");
    // Nor is there a key without a provider.
    TCryptoAPI none(CALG_RC4, 0);
    EXPECT_FALSE(none.SetKey("ABC"));
}

TEST(TCryptoAPI, FinalRestartsTheKeyStreamAndOtherwiseGoesOn) {
    TCryptoAPI crypto(CALG_RC4);
    ASSERT_TRUE(crypto.SetKey("ABC"));
    std::string part(16, '\0');
    ASSERT_TRUE(crypto.EncryptBytes(part.data(), part.size(), false));
    EXPECT_EQ(part, kKeyStreamOfABC.substr(0, 16));
    part.assign(16, '\0');
    ASSERT_TRUE(crypto.EncryptBytes(part.data(), part.size(), true));
    EXPECT_EQ(part, kKeyStreamOfABC.substr(16));
    part.assign(16, '\0');
    ASSERT_TRUE(crypto.DecryptBytes(part.data(), part.size(), true));
    EXPECT_EQ(part, kKeyStreamOfABC.substr(0, 16));
}

TEST(TCryptoAPI, WithoutKeyNothingIsDecrypted) {
    TCryptoAPI crypto(CALG_RC4);
    EXPECT_EQ(crypto.Decrypt("abc"), "");
    std::string data = "abc";
    EXPECT_FALSE(crypto.EncryptBytes(data.data(), data.size(), true));
    EXPECT_EQ(data, "abc");
}

TEST(TCryptoAPI, ANewKeyReplacesTheOldOne) {
    TCryptoAPI crypto(CALG_RC4);
    ASSERT_TRUE(crypto.SetKey("other"));
    ASSERT_TRUE(crypto.SetKey("ABC"));
    EXPECT_EQ(crypto.Decrypt(std::string(16, '\0')), kKeyStreamOfABC.substr(0, 16));
}

TEST(TCryptoAPI, AKeyOfAnAlgorithmTheProviderLacksIsNotReady) {
    TCryptoAPI crypto(0x6666);  // no such algorithm
    EXPECT_FALSE(crypto.SetKey("ABC"));
    EXPECT_EQ(crypto.Decrypt("abc"), "");
}

}  // namespace
