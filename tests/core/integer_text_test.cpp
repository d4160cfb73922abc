#include <gtest/gtest.h>

#include "integer_text.h"

namespace {

TEST(IntegerText, ReadsDecimalAndHexadecimalWithSign) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"3", 3},
        {"0", 0},
        {"  42", 42},
        {"\t\r\n 7", 7},
        {"+5", 5},
        {"-5", -5},
        {"0012", 12},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0X7fffffff", 2147483647},
        {"-$10", -16},
        {"$FFFFFFFF", -1},  // all 32 bits: the bit pattern
        {"$80000000", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$000000000001", 1},  // leading zeros do not count towards the size
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ReadIntegerText(text, 99), expected) << text;
}

TEST(IntegerText, GivesTheFallbackForAnythingElse) {
    for (const char* text : {"", " ", "abc", "3 ", "3a", "1.5", "--1", "+", "-", "$", "x", "0x", "$G", "0x-1",
                             "2147483648", "-2147483649", "$100000000", "99999999999999999999", "1e3", "٣"}) {
        EXPECT_EQ(ReadIntegerText(text, 1), 1) << text;
        EXPECT_EQ(ReadIntegerText(text, 0), 0) << text;
    }
}

}  // namespace
