#include <gtest/gtest.h>

#include "class_id.h"

namespace {

std::string Derive(const char* key) { return FormatClassId(DeriveClassIdBytes(key)); }

TEST(ToolbarClassId, FoldsTheUpperCasedKeyIntoTheLastEightBytes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "{4E7BD74F-2B8D-469E-92BE-BF2CF4D5FA7D}"},
        {"abc", "{4E7BD74F-2B8D-469E-D1FC-FE2CF4D5FA7D}"},
        {"ABC", "{4E7BD74F-2B8D-469E-D1FC-FE2CF4D5FA7D}"},
        {"ABCDEFGHIJ", "{4E7BD74F-2B8D-469E-9AB6-F76BB290BE3E}"},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(Derive(key), expected) << key;
}

TEST(ToolbarClassId, KeepsBytesOutsideAtoZAsTheyAre) {
    // 0xE9 (e acute) is not raised; it meets byte 8 (0x92) unchanged: 0x92 ^ 0xE9 = 0x7B.
    EXPECT_EQ(Derive("\xE9"), "{4E7BD74F-2B8D-469E-7BBE-BF2CF4D5FA7D}");
    // 0x80 and 0xFF likewise; '1' (0x31) is no letter either.
    EXPECT_EQ(Derive("\x80\xFF"), "{4E7BD74F-2B8D-469E-6D3E-BF2CF4D5FA7D}");
    EXPECT_EQ(Derive("1"), "{4E7BD74F-2B8D-469E-A3BE-BF2CF4D5FA7D}");
}

}  // namespace
