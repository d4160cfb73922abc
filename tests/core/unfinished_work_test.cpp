/*
 * Checks a message made of an opening, one dashed line per distinct item and a closing line,
 * joined by CR LF with none at the end.
 */
#include <gtest/gtest.h>

#include "unfinished_work.h"

namespace {

// A repeated item keeps its first place: "a", "b", "a" gives a, then b.
TEST(UnfinishedMessage, ListsEachItemOnceBetweenOpeningAndHowToFinish) {
    const struct {
        const char* label;
        UnfinishedWork items;
        std::string expected;
    } cases[] = {
        {"one item", {"the uninstall entry"}, "Not done:\r\n- the uninstall entry\r\nRun it again."},
        {"in the order they failed", {"b", "a"}, "Not done:\r\n- b\r\n- a\r\nRun it again."},
        {"an item said twice is told once", {"a", "b", "a"}, "Not done:\r\n- a\r\n- b\r\nRun it again."},
        {"a path with blanks and backslashes stays whole",
         {"the folder C:\\Program Files\\Bar\\"},
         "Not done:\r\n- the folder C:\\Program Files\\Bar\\\r\nRun it again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeUnfinishedMessage("Not done:", c.items, "Run it again."), c.expected) << c.label;
}

}  // namespace
