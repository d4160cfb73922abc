#include <gtest/gtest.h>

#include <string>

#include "cipher_format.h"
#include "letter_pairs.h"

using namespace std::string_literals;

namespace {

TEST(LetterPairs, LowNibbleFirst) {
    EXPECT_EQ(TextToLetterPairs("abc"), "BGCGDG");
    EXPECT_EQ(TextToLetterPairs(""), "");
    EXPECT_EQ(TextToLetterPairs("\x00\x0f\xf0\xff"s), "AAPAAPPP");
}

TEST(LetterPairs, EveryByteValueComesBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string stored = TextToLetterPairs(all);
    ASSERT_EQ(stored.size(), 512u);
    EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
    EXPECT_EQ(LetterPairsToBytes(stored), all);
}

TEST(LetterPairs, OddLengthHasNoBytes) {
    EXPECT_EQ(LetterPairsToBytes("BGC"), std::nullopt);
    EXPECT_EQ(LetterPairsToBytes("A"), std::nullopt);
    EXPECT_EQ(LetterPairsToBytes(""), ""s);
}

TEST(LetterPairs, AnyCharactersGiveSomeByte) {
    // 'a' - 'A' = 32; 32 + 16 * 32 = 544 = 0x220 -> 0x20.
    EXPECT_EQ(LetterPairsToBytes("aa"), " "s);
    // '0' - 'A' = -17 -> 0xEF; 0xEF + 16 * 0 = 0xEF.
    EXPECT_EQ(LetterPairsToBytes("0A"), "\xef"s);
}

TEST(Markers, HeaderAndTrailerAreSixteenPrintableCharacters) {
    for (std::string_view marker : {kHeaderMarker, kTrailerMarker}) {
        ASSERT_EQ(marker.size(), kMarkerLength);
        for (char c : marker) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << marker;
    }
}

TEST(Markers, HeaderMarkerMatchesExactlyAtTheStart) {
    EXPECT_TRUE(StartsWithHeaderMarker("R1C243T4O5R6M7E8"));
    EXPECT_TRUE(StartsWithHeaderMarker("R1C243T4O5R6M7E8xyz"));
    EXPECT_FALSE(StartsWithHeaderMarker("R1C243T4O5R6M7E"));
    EXPECT_FALSE(StartsWithHeaderMarker("r1C243T4O5R6M7E8xyz"));
    EXPECT_FALSE(StartsWithHeaderMarker(" R1C243T4O5R6M7E8"));
    EXPECT_FALSE(StartsWithHeaderMarker(""));
}

TEST(Markers, CiphertextPartDropsSixteenCharactersUnseen) {
    EXPECT_EQ(CiphertextPart("0123456789abcdefXYZ"), "XYZ");
    EXPECT_EQ(CiphertextPart("0123456789abcdef"), "");
    EXPECT_EQ(CiphertextPart("short"), "");
}

TEST(Markers, StrictReadingNeedsTheTrailerMarker) {
    std::string withMarker = "text" + std::string(kTrailerMarker);
    EXPECT_EQ(withMarker.size(), 4 + kMarkerLength);
    EXPECT_EQ(TextBeforeTrailerMarker(withMarker), "text");
    EXPECT_EQ(TextBeforeTrailerMarker(kTrailerMarker), "");
    EXPECT_EQ(TextBeforeTrailerMarker(withMarker.substr(1)), "ext");
    EXPECT_EQ(TextBeforeTrailerMarker(withMarker.substr(0, withMarker.size() - 1)), std::nullopt);
    EXPECT_EQ(TextBeforeTrailerMarker(withMarker + " "), std::nullopt);
    EXPECT_EQ(TextBeforeTrailerMarker(kTrailerMarker.substr(1)), std::nullopt);
    EXPECT_EQ(TextBeforeTrailerMarker(""), std::nullopt);
}

TEST(Markers, LenientReadingEndsAtZeroAndDropsSixteenUnseen) {
    EXPECT_EQ(TextOfDecrypted("text0123456789abcdef"), "text");
    EXPECT_EQ(TextOfDecrypted("0123456789abcdef"), "");
    EXPECT_EQ(TextOfDecrypted("short"), "");
    // The zero byte ends the text before the last 16 are dropped.
    EXPECT_EQ(TextOfDecrypted("0123456789abcdefghij\0klmnopqrstuvwxyz"s), "0123");
    EXPECT_EQ(TextBeforeZero("ab\0cd"s), "ab");
    EXPECT_EQ(TextBeforeZero("abcd"), "abcd");
}

}  // namespace
