#include <gtest/gtest.h>

#include "version_text.h"

namespace {

TEST(VersionText, FormatsTheFourFileVersionFields) {
    EXPECT_EQ(FormatVersionText(0x00060000, 0x0B540884), "6.0.2900.2180");
    EXPECT_EQ(FormatVersionText(0xFFFFFFFF, 0x00000000), "65535.65535.0.0");
    EXPECT_EQ(FormatVersionText(0x00020000, 0x0000000A), "2.0.0.10");
}

TEST(VersionText, ComparesPartByPartAsNumbers) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"2.0.0.1", "2.0.0.0", 1},
        {"2.0.0.0", "2.0.0.1", -1},
        {"2.0.0.1", "2.0.0.1", 0},
        {"2.0.0.10", "2.0.0.9", 1},   // numbers, not texts: 10 is above 9
        {"9.0", "10.0", -1},
        {"3.1", "2.9.9.9", 1},        // the first difference decides
        {"1.2", "1.2.5", 0},          // one runs out first: equal so far
        {"1.2.5", "1.2", 0},
        {"", "1.0", 0},
        {"1.0", "", 0},
        {"", "", 0},
        {"007.1", "7.2", -1},         // leading zeros do not count
        {"12345678901234567890.0", "12345678901234567891.0", -1},  // beyond 64 bits
        {"1..3", "1.0.2", 1},         // an empty part is 0
        {"1.b", "1.a", 1},            // other parts compare as texts
        {"1.10a", "1.9a", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareVersionText(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

}  // namespace
