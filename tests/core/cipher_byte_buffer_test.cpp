#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "byte_buffer.h"

using namespace std::string_literals;

namespace {

TEST(ByteBuffer, AppendsAcrossGrowthKeepingEveryByte) {
    ByteBuffer buffer;
    EXPECT_EQ(buffer.view(), "");
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        std::string piece = "\0piece"s + std::to_string(i);
        ASSERT_TRUE(buffer.Append(piece));
        expected += piece;
    }
    EXPECT_EQ(buffer.view(), expected);
    EXPECT_TRUE(buffer.Append(""));
    EXPECT_EQ(buffer.size(), expected.size());
}

TEST(ByteBuffer, TruncateOnlyShortens) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Append("abcdef"));
    buffer.Truncate(10);
    EXPECT_EQ(buffer.view(), "abcdef");
    buffer.Truncate(3);
    EXPECT_EQ(buffer.view(), "abc");
    ASSERT_TRUE(buffer.Append("XY"));
    EXPECT_EQ(buffer.view(), "abcXY");
}

TEST(ByteBuffer, MovesLeaveTheSourceEmpty) {
    ByteBuffer source;
    ASSERT_TRUE(source.Append("moved"));
    ByteBuffer target(std::move(source));
    EXPECT_EQ(target.view(), "moved");
    EXPECT_EQ(source.view(), "");
    ByteBuffer other;
    ASSERT_TRUE(other.Append("old"));
    other = std::move(target);
    EXPECT_EQ(other.view(), "moved");
    EXPECT_EQ(target.view(), "");
    ASSERT_TRUE(target.Append("again"));
    EXPECT_EQ(target.view(), "again");
}

TEST(ByteBuffer, AnImpossibleSizeIsRefusedAndChangesNothing) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Append("keep"));
    std::string_view huge(buffer.view().data(), static_cast<size_t>(-1) / 2);
    EXPECT_FALSE(buffer.Append(huge));
    EXPECT_EQ(buffer.view(), "keep");
}

}  // namespace
