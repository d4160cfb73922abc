/*
 * Fixes the text of a record whose values stand between ^ signs and which ends in ~, and of the
 * event that carries it together with a time. The stamps are digits without separators. They are
 * made from year, month, day, hour, minute and second, given in that order.
 */
#include <gtest/gtest.h>

#include "stat_record.h"

namespace {

TEST(FormatStamps, PadMonthDayAndTimeToTwoDigits) {
    EXPECT_EQ(FormatDateStamp({2024, 3, 5, 7, 4, 9}), "20240305");
    EXPECT_EQ(FormatTimeStamp({2024, 3, 5, 7, 4, 9}), "070409");
    EXPECT_EQ(FormatDateStamp({1999, 12, 31, 23, 59, 58}), "19991231");
    EXPECT_EQ(FormatTimeStamp({1999, 12, 31, 23, 59, 58}), "235958");
    EXPECT_EQ(FormatTimeStamp({2000, 1, 1, 0, 0, 0}), "000000");
    EXPECT_EQ(FormatDateStamp({987, 1, 10, 0, 0, 0}), "9870110");  // no leading zero on the year
}

TEST(ComposeStatRecord, EmptyValuesLeaveEmptyFieldsButTheBlankAndTheClientMark) {
    StatFields fields;
    fields.dateStamp = "20240305";
    fields.moduleKey = "SampleBar";
    EXPECT_EQ(ComposeStatRecord(fields), "0^^^20240305^ ^^^SampleBar^_~");
}

TEST(ComposeStatRecord, InsertsEveryValueUnchanged) {
    // The values go in by position, so this list depends on the order of the members of
    // StatFields.
    StatFields fields{"ID 7&x=1", "bar^9", "20240305", "Mozilla/5.0 (X)", "Win 7", "en-US", "2.1+b", "MixedKey", "c%41"};
    EXPECT_EQ(ComposeStatRecord(fields), "0^ID 7&x=1^bar^9^20240305^Mozilla/5.0 (X) Win 7^en-US^2.1+b^MixedKey^c%41~");
}

TEST(ComposeUninstallEvent, WrapsTheRecordAndTheTime) {
    EXPECT_EQ(ComposeUninstallEvent("0^a^b^20240305^ ^^^K^_~", "070409"),
              "userFile=0^a^b^20240305^ ^^^K^_~2^070409^1^_~~");
}

}  // namespace
