#include <gtest/gtest.h>

#include "http_status.h"

namespace {

TEST(StatusRules, DifferPerRequest) {
    struct Case {
        const char* text;
        bool statPost, eventFetch, formPost;
    };
    const Case cases[] = {
        {"200", true, true, true},      {"201", false, false, true},   {"204", false, false, true},
        {"206", false, false, true},    {"207", false, false, false},  {"404", false, false, false},
        {"199", false, true, false},    {"0", true, true, false},      {"OK", false, false, false},
        {"", false, false, false},      {"-5", false, false, false},
    };
    for (const auto& c : cases) {
        const int status = ParseStatusText(c.text);
        EXPECT_EQ(StatPostSucceeded(status), c.statPost) << c.text;
        EXPECT_EQ(EventFetchSucceeded(status), c.eventFetch) << c.text;
        EXPECT_EQ(FormPostSucceeded(status), c.formPost) << c.text;
    }
}

}  // namespace
