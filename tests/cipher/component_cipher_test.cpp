// The browser component's text and file operations through CryptoAPI under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "cipher_format.h"
#include "component_cipher.h"
#include "harness.h"
#include "letter_pairs.h"
#include "setup_cipher.h"
#include "stored_form.h"
#include "win32/handles.h"

using namespace std::string_literals;

namespace {

// Tests compare texts; the component holds them in ByteBuffers.
std::optional<std::string> Text(const std::optional<ByteBuffer>& bytes) {
    // A refusal stays nullopt, so the tests can tell it from an empty text. The copy takes the
    // whole view, zero bytes included, which the raw form may hold.
    if (!bytes) return std::nullopt;
    return std::string(bytes->view());
}

std::optional<std::string> EncryptedText(const char* passPhrase, const char* plain) {
    return Text(EncryptText(passPhrase, plain));
}
std::optional<std::string> DecryptedText(const char* passPhrase, const char* encrypted) {
    return Text(DecryptText(passPhrase, encrypted));
}
std::optional<std::string> RawForm(const char* passPhrase, const char* plain) {
    return Text(EncryptToRawForm(passPhrase, plain));
}
// There is no optional here: a file that cannot be read or has no pass phrase gives "", just as an
// empty file does.
std::string DecryptedFile(const std::string& path, const std::string& passPhrase) {
    return std::string(DecryptFileContents(path.c_str(), passPhrase.c_str()).view());
}

// Known answers from tests/cipher/reference_cipher.py (hashlib MD5, plain RC4).
struct KnownAnswer {
    const char* passPhrase;
    const char* plain;
    // Hex digits, two to a byte: the 16-byte header marker, the enciphered text, then 16 more
    // bytes. The empty text therefore takes 64 digits, and "x" takes 66.
    std::string rawHex;
};

TEST(EncryptText, GivesTheKnownAnswers) {
    const KnownAnswer answers[] = {
        {"ABC", "", "52314332343354344f3552364d374538a0159b1ff2ba2a7f7994882692643e01"},
        {"", "x", "52314332343354344f3552364d3745381d3de430e2ab551d40cd573bfbfdc96c41"},
        {"\xe9t\xe9", "caf\xe9 & co",
         "52314332343354344f3552364d37453823bf80e99ed607e0255b7217e60f17fd5cf64feaf25a058277"},
    };
    for (const auto& a : answers) {
        EXPECT_EQ(EncryptedText(a.passPhrase, a.plain), harness::BytesFromHex(a.rawHex)) << a.plain;
        // The ciphertext goes in through c_str(), so it ends at its first zero byte; reading back
        // works only because these answers hold none.
        EXPECT_EQ(DecryptedText(a.passPhrase, harness::BytesFromHex(a.rawHex).c_str()), a.plain) << a.plain;
    }
}

TEST(EncryptText, RoundTripsOrRefusesAZeroByte) {
    const char* texts[] = {"", "a", "secret", "parent@example.org", "with blanks & = + %41", "\x01\x7f\x80\xff"};
    int refused = 0;
    for (const char* passPhrase : {"KESTROVA", "x", "a much longer pass phrase with blanks"}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(passPhrase) + " / " + text);
            // The raw form is made first because it may hold zero bytes: what it contains decides
            // whether EncryptText must succeed or refuse for this pair.
            auto raw = RawForm(passPhrase, text);
            ASSERT_TRUE(raw);
            // 16 bytes of marker before the text and 16 bytes after it: "secret" gives 6 + 32 =
            // 38.
            EXPECT_EQ(raw->size(), strlen(text) + 32);
            EXPECT_EQ(raw->substr(0, 16), kHeaderMarker);
            if (raw->find('\0') != std::string::npos) {
                EXPECT_EQ(EncryptedText(passPhrase, text), std::nullopt);
                // Counted because the refusal branch skips the round trip. Three pass phrases by
                // six texts make 18 cases, and the limit below keeps at least 13 of them going
                // through the full check.
                ++refused;
                continue;
            }
            EXPECT_EQ(EncryptedText(passPhrase, text), raw);
            EXPECT_EQ(DecryptedText(passPhrase, raw->c_str()), text);
        }
    }
    // RC4 output holds a zero byte now and then; most of these texts must pass.
    EXPECT_LT(refused, 6);
}

TEST(EncryptText, NullAndEmptyTextsAreAlike) {
    EXPECT_EQ(EncryptedText(nullptr, "abc"), EncryptedText("", "abc"));
    EXPECT_EQ(EncryptedText("k", nullptr), EncryptedText("k", ""));
    auto raw = EncryptedText("k", "abc");
    ASSERT_TRUE(raw);
    EXPECT_EQ(DecryptedText(nullptr, EncryptedText(nullptr, "abc")->c_str()), "abc");
    // A null ciphertext is an empty text too, and gives an empty result rather than nullopt.
    EXPECT_EQ(DecryptedText("k", nullptr), "");
}

TEST(EncryptText, AZeroByteInTheCiphertextFails) {
    // The key stream of MD5("ABC") begins with 0xF1, so this text enciphers to a zero byte.
    EXPECT_EQ(EncryptedText("ABC", "\xf1"), std::nullopt);
    // 0xF1 XOR 0xF1 is 0. EncryptToRawForm returns that byte as it is, at index 16, the first
    // place after the marker; EncryptText has to refuse the same input because its result is read
    // as a zero-terminated text.
    auto raw = RawForm("ABC", "\xf1");
    ASSERT_TRUE(raw);
    EXPECT_EQ((*raw)[16], '\0');
    // The raw form itself is sound: the stored value the toolbar writes reads back.
    auto stored = EncryptToStoredForm("ABC", "\xf1");
    ASSERT_TRUE(stored);
    // Letter pairs spell the zero byte with two letters, so the stored value holds no zero byte
    // and can be kept as ordinary text.
    EXPECT_EQ(*stored, TextToLetterPairs(*raw));
    EXPECT_EQ(LetterPairsToText(*stored, "ABC"), "\xf1");
}

TEST(EncryptToStoredForm, IsTheRawFormInLetterPairsAndReadsBack) {
    for (const char* text : {"", "Secret1", "hint: the dog's name"}) {
        SCOPED_TRACE(text);
        auto raw = EncryptedText("MYBAR", text);
        ASSERT_TRUE(raw) << "choose texts whose ciphertext holds no zero byte";
        auto stored = EncryptToStoredForm("MYBAR", text);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, TextToLetterPairs(*raw));
        // Two letters for each raw byte: "Secret1" gives 2 * (7 + 32) = 78.
        EXPECT_EQ(stored->size(), 2 * (strlen(text) + 32));
        EXPECT_EQ(LetterPairsToText(*stored, "MYBAR"), text);
        // Through the stored form a wrong pass phrase reads as "", unlike DecryptText, which hands
        // back other bytes (see DetectsNothing).
        EXPECT_EQ(LetterPairsToText(*stored, "MYBAR2"), "");
    }
    // Texts end at their first zero byte, as for the component.
    EXPECT_EQ(EncryptToStoredForm("MYBAR", "ab\0cd"), EncryptToStoredForm("MYBAR", "ab"));
}

TEST(DecryptText, DetectsNothing) {
    auto raw = EncryptedText("right", "plain text");
    ASSERT_TRUE(raw);
    auto wrong = DecryptedText("wrong", raw->c_str());
    // A value must come back even with the wrong pass phrase: callers of DecryptText cannot take
    // success as proof that the pass phrase was right.
    ASSERT_TRUE(wrong);
    EXPECT_NE(*wrong, "plain text");
    // Without the header marker the first 16 characters are lost all the same.
    EXPECT_EQ(DecryptedText("right", raw->substr(16).c_str()), "");
    // Any 16 characters will do in the marker's place: they are skipped without being compared,
    // and the enciphered part starts at offset 16 again.
    EXPECT_EQ(DecryptedText("right", ("XXXXXXXXXXXXXXXX" + raw->substr(16)).c_str()), "plain text");
    // 16 bytes or fewer leave nothing.
    EXPECT_EQ(DecryptedText("right", "R1C243T4O5R6M7E8"), "");
    // Shorter than the marker itself, so skipping 16 bytes must not run past the end of the text.
    EXPECT_EQ(DecryptedText("right", "short"), "");
    EXPECT_EQ(DecryptedText("right", ""), "");
}

// ---- files ---------------------------------------------------------------

const char kFilePassPhrase[] = "ABC";  // its key stream is known, see kKeyStreamOfABC

// Gives characters from '!' to 'z' and never a zero byte, at which DecryptedFile's text would end.
// The pattern repeats every 90 characters, which does not divide 1000, so sections start
// differently: offset 0 holds '!', offset 1000 holds 'g'.
std::string Printable(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('!' + (i * 7) % 90);
    return text;
}

// Each test gets a fresh folder and removes it afterwards, so no file enciphered in place by one
// test is met by another.
class FileContents : public ::testing::Test {
protected:
    void SetUp() override { folder_ = harness::FreshFolder("cipher_files"); }
    void TearDown() override { harness::RemoveTree(folder_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        // Joined without a separator: folder_ must already end in a backslash.
        std::string path = folder_ + name;
        harness::WriteFileBytes(path, bytes);
        return path;
    }
    std::string folder_;
};

TEST_F(FileContents, SectionsStartTheKeyStreamAfresh) {
    // Known answer: zero bytes encipher to the key stream itself, which starts
    // again at byte 1000.
    const std::string keyStreamStart = "\xf1\x22\xd0\x49\xc0\xee\x13\x32\x2b\xcc\xbc\x64\xaa\x2a\x0f\x5b"s;
    // 1016 bytes are one full section of 1000 and the first 16 bytes of the next, just enough to
    // see the key stream start again.
    std::string path = Write("zeros.bin", std::string(1016, '\0'));
    EncryptFileContents(path.c_str(), kFilePassPhrase);
    auto encrypted = harness::ReadFileBytes(path);
    ASSERT_TRUE(encrypted);
    // File encryption works in place and adds neither marker nor trailing bytes, so the size stays
    // the same and offsets in the file match offsets in the plain text.
    ASSERT_EQ(encrypted->size(), 1016u);
    EXPECT_EQ(encrypted->substr(0, 16), keyStreamStart);
    EXPECT_EQ(encrypted->substr(1000, 16), keyStreamStart);
}

TEST_F(FileContents, SmallFileRoundTripsAndTwiceGivesItBack) {
    // The s suffix keeps what follows the zero byte in the string; a plain literal would end there
    // and the test would lose its point.
    const std::string plain = "first line\r\nsecond line\r\n\0after the zero"s;
    std::string path = Write("small.txt", plain);
    EncryptFileContents(path.c_str(), kFilePassPhrase);
    auto encrypted = harness::ReadFileBytes(path);
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(encrypted->size(), plain.size());
    EXPECT_NE(*encrypted, plain);
    // The decrypted view ends at the zero byte, although the file still holds the rest, as the
    // last check shows.
    EXPECT_EQ(DecryptedFile(path, kFilePassPhrase), "first line\r\nsecond line\r\n");
    EXPECT_EQ(harness::ReadFileBytes(path), encrypted) << "decryption changed the file";
    // RC4 XORs the text with the key stream, so enciphering a second time with the same pass
    // phrase cancels the first and restores every byte, those after the zero included.
    EncryptFileContents(path.c_str(), kFilePassPhrase);
    EXPECT_EQ(harness::ReadFileBytes(path), plain);
}

TEST_F(FileContents, SectionedFilesRoundTripWhole) {
    // Lengths on either side of the 1000-byte section: one short, exact and one over, then the
    // same near the second boundary, several full sections, and the empty file.
    for (size_t length : {0u, 999u, 1000u, 1001u, 1999u, 2000u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string plain = Printable(length);
        std::string path = Write("sections.txt", plain);
        EncryptFileContents(path.c_str(), kFilePassPhrase);
        auto encrypted = harness::ReadFileBytes(path);
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(encrypted->size(), length);
        // An empty file has no byte that could change, so only longer ones must differ.
        if (length > 0) {
            EXPECT_NE(*encrypted, plain);
        }
        EXPECT_EQ(DecryptedFile(path, kFilePassPhrase), plain);
        EncryptFileContents(path.c_str(), kFilePassPhrase);
        EXPECT_EQ(harness::ReadFileBytes(path), plain);
    }
}

TEST_F(FileContents, WrongPassPhraseReadsOtherBytes) {
    std::string path = Write("wrong.txt", "some text of a file");
    EncryptFileContents(path.c_str(), kFilePassPhrase);
    // Only the difference is checked: a wrong key raises no error, and the bytes it gives may even
    // end early at a zero.
    EXPECT_NE(DecryptedFile(path, "ABD"), "some text of a file");
}

TEST_F(FileContents, UnopenableOrUnkeyedFilesAreLeftAlone) {
    const std::string plain = "leave me as I am";
    std::string path = Write("keep.txt", plain);
    // No file pass phrase set: nothing is done.
    EncryptFileContents(path.c_str(), "");
    EXPECT_EQ(harness::ReadFileBytes(path), plain);
    EXPECT_EQ(DecryptedFile(path, ""), "");
    // Missing file, a folder, no path at all.
    const char* unopenable[] = {"C:\\tests\\cipher_files\\missing.txt", "C:\\tests\\cipher_files", "", nullptr};
    for (const char* bad : unopenable) {
        // Neither call reports a failure, so the checks look at what is left: an empty result, and
        // below, that the missing file was not created.
        EncryptFileContents(bad, kFilePassPhrase);
        EXPECT_EQ(DecryptFileContents(bad, kFilePassPhrase).view(), "");
    }
    EXPECT_FALSE(harness::FileExists(folder_ + "missing.txt"));
    // A file that another holder lets no one write: nothing is written.
    UniqueFileHandle holder(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Without this handle the next check would prove nothing. It shares reading only, so an
    // attempt to open the file for writing fails while it is held.
    ASSERT_TRUE(holder);
    EncryptFileContents(path.c_str(), kFilePassPhrase);
    holder.reset();
    EXPECT_EQ(harness::ReadFileBytes(path), plain);
}

}  // namespace
