/*
 * Checks how a block of "key=value" lines, each ended by a zero byte, becomes one entry per key
 * that tells whether some line of that key contains a given text. Keys match in a folded form, so
 * ASCII case and blanks around them do not count. Looking up a key without an entry gives null.
 */
#include <gtest/gtest.h>

#include "profile_section.h"

namespace {

using namespace std::string_literals;

// An empty result stands for no usable key: a single byte of 128 or more empties the whole key.
TEST(FoldProfileKey, TrimsAndFoldsAsciiOnly) {
    const struct {
        const char* what;
        std::string key;
        std::string folded;
    } cases[] = {
        {"plain", "a.dll", "a.dll"},
        {"capitals", "Alpha.DLL", "alpha.dll"},
        {"blanks and tabs around", " \tMid.txt \t", "mid.txt"},
        {"blank inside stays", "a b.dll", "a b.dll"},
        {"only blanks", "  ", ""},
        {"empty", "", ""},
        {"a byte of 128 or more", "\xc4.dll", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FoldProfileKey(c.key), c.folded) << c.what;
}

TEST(KeysWhoseLinesHold, MarksEveryKeyWithWhetherAnyOfItsLinesHoldsTheText) {
    // The s suffix keeps the zeros inside the string; a plain literal would end at the first one.
    // The last line splits at its first =, so its key is "key" and its text "a=register".
    const std::string lines = "zeta.dll=register\0Alpha.dll=\0mid.txt=x\0"
                              "Quoted.dll=\"register\"\0spaced.dll =  register  \0"
                              "twice.dll=no\0TWICE.DLL=register\0novalue\0=register\0"
                              "\xc4.dll=register\0key=a=register\0"s;
    const auto keys = KeysWhoseLinesHold(lines, "register");
    const struct {
        const char* asked;
        bool named;
        bool holds;
    } cases[] = {
        {"zeta.dll", true, true},     {"ALPHA.DLL", true, false}, {"mid.txt", true, false},
        {"quoted.dll", true, true},   {" spaced.dll", true, true}, {"Twice.dll", true, true},
        {"key", true, true},          {"novalue", false, false},  {"\xc4.dll", false, false},
        {"missing.dll", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        const ProfileKeyLines* found = FindProfileKey(keys, c.asked);
        ASSERT_EQ(found != nullptr, c.named) << c.asked;
        if (found) {
            EXPECT_EQ(found->holdText, c.holds) << c.asked;
        }
    }
    EXPECT_EQ(keys.size(), 7u);  // one entry per key: the two "twice" lines are one
    EXPECT_TRUE(KeysWhoseLinesHold(""s, "register").empty());
    const auto unended = KeysWhoseLinesHold("a=b"s, "b");  // no final zero
    ASSERT_EQ(unended.size(), 1u);
    EXPECT_TRUE(unended[0].holdText);
}

}  // namespace
