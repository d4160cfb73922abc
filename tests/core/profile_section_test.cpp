#include <gtest/gtest.h>

#include "profile_section.h"

namespace {

using namespace std::string_literals;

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
    const std::string lines = "zeta.dll=register\0Alpha.dll=\0mid.txt=x\0"
                              "Quoted.dll=\"register\"\0spaced.dll =  register  \0"
                              "twice.dll=no\0TWICE.DLL=register\0novalue\0=register\0"
                              "\xc4.dll=register\0key=a=register\0"s;
    const auto keys = KeysWhoseLinesHold(lines, "register");
    const std::unordered_map<std::string, bool> expected = {
        {"zeta.dll", true},  {"alpha.dll", false}, {"mid.txt", false}, {"quoted.dll", true},
        {"spaced.dll", true}, {"twice.dll", true},  {"key", true},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(KeysWhoseLinesHold(""s, "register").empty());
    EXPECT_EQ(KeysWhoseLinesHold("a=b"s, "b"), (std::unordered_map<std::string, bool>{{"a", true}}));  // no final zero
}

}  // namespace
