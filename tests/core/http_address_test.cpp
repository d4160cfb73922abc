#include <gtest/gtest.h>

#include "http_address.h"

namespace {

struct TargetCase {
    const char* address;
    const char* host;
    int port;
    const char* path;
    bool secure;
};

void ExpectTarget(const HttpTarget& got, const TargetCase& expected) {
    EXPECT_EQ(got.host, expected.host) << expected.address;
    EXPECT_EQ(got.port, expected.port) << expected.address;
    EXPECT_EQ(got.path, expected.path) << expected.address;
    EXPECT_EQ(got.secure, expected.secure) << expected.address;
}

TEST(SplitEventAddress, FollowsTheAddressRules) {
    const TargetCase cases[] = {
        {"http://events.example.test/log/uninstall?id=5&x=%41", "events.example.test", 80, "/log/uninstall?id=5&x=%41", false},
        {"https://events.example.test/u", "events.example.test", 80, "/u", false},  // the scheme is not looked at
        {"http://events.example.test:8081/u", "events.example.test", 8081, "/u", false},
        {"https://events.example.test:8443/u", "events.example.test", 8443, "/u", false},
        {"http://events.example.test:80a/u", "events.example.test", 80, "/u", false},  // port text not a number
        {"http://events.example.test:/u", "events.example.test", 80, "/u", false},
        {"http://h:1234567890/u", "h", 123456789, "/u", false},  // at most 9 characters are read
        {"http://h:81:82/u", "h", 80, "/u", false},              // "81:82" is not a number
        {"http://h/a:99/b//c", "h", 80, "/a:99/b//c", false},    // a colon in the path names no port
        {"ftp://h:21/x", "h", 21, "/x", false},
        {"http://h", "h", 80, "/", false},                       // no path: the root
        {"h.example.test/x/y", "h.example.test", 80, "/x/y", false},  // no "//": read from the start
        {"h.example.test:8000/x", "h.example.test", 8000, "/x", false},
    };
    for (const auto& c : cases) ExpectTarget(SplitEventAddress(c.address), c);
}

TEST(SplitFormUrl, FollowsTheUrlRules) {
    const TargetCase cases[] = {
        {"http://passwords.kestrova.example:8080/web-client/PasswordController/passwordController.jsp",
         "passwords.kestrova.example", 8080, "/web-client/PasswordController/passwordController.jsp", false},
        {"https://p.example.test/send", "p.example.test", 443, "/send", true},
        {"https://p.example.test:8443/send", "p.example.test", 8443, "/send", true},
        {"https://p.example.test:44x/send", "p.example.test", 80, "/send", true},  // not a number: 80, even secure
        {"HTTPS://p.example.test/send", "p.example.test", 443, "/send", false},    // capitals: not secure, yet 443
        {"  https://p.example.test/send", "p.example.test", 443, "/send", false},  // leading blank: not secure
        {"\thttp://p.example.test/send \r\n", "p.example.test", 80, "/send \r\n", false},
        {"http://p.example.test/send?x=1&y=2", "p.example.test", 80, "/send?x=1&y=2", false},
        {"http://p.example.test", "p.example.test", 80, "", false},  // no "/": empty path
        {"http://p.example.test:9000", "p.example.test", 9000, "", false},
        {"p.example.test:81/x", "p.example.test", 81, "/x", false},  // no scheme
        {"http://p.example.test:+81/x", "p.example.test", 81, "/x", false},
    };
    for (const auto& c : cases) ExpectTarget(SplitFormUrl(c.address), c);
}

TEST(TargetRefusal, RefusesPortsBeyond16BitsAndControlCharacters) {
    const struct {
        const char* address;
        const char* refusal;  // "" : the request may go
    } cases[] = {
        {"http://h:65535/u", ""},
        {"http://h:0/u", ""},
        {"http://h/caf\xe9?x=%0D", ""},  // bytes of the code page and escapes are the server's business
        {"http://h:65536/u", "the port is outside 0 to 65535"},
        {"http://h:65981/u", "the port is outside 0 to 65535"},     // 16 bits of it would be port 445
        {"http://h:99999999/u", "the port is outside 0 to 65535"},  // and of this 57599
        {"http://h:-1/u", "the port is outside 0 to 65535"},
        {"http://h/u\r\nX-Injected: 1", "the path holds a control character"},
        {"http://h/u\nGET /x", "the path holds a control character"},
        {"http://h/u\tv", "the path holds a control character"},
        {"http://h/u\x7f", "the path holds a control character"},
        {"http://h\r\nX: 1/u", "the host holds a control character"},
        {"http://h\x01x/u", "the host holds a control character"},
    };
    for (const auto& c : cases) {
        const std::string address = c.address;
        EXPECT_EQ(std::string(TargetRefusal(SplitEventAddress(address))), c.refusal) << address;
        EXPECT_EQ(std::string(TargetRefusal(SplitFormUrl(address))), c.refusal) << address;
    }
}

TEST(ParseWholeDecimal, AcceptsOnlyASignAndDigits) {
    EXPECT_EQ(ParseWholeDecimal("200", -1), 200);
    EXPECT_EQ(ParseWholeDecimal("-7", 80), -7);
    EXPECT_EQ(ParseWholeDecimal("+0081", 80), 81);
    EXPECT_EQ(ParseWholeDecimal("2147483647", 0), 2147483647);
    EXPECT_EQ(ParseWholeDecimal("-2147483648", 0), -2147483647 - 1);
    for (const char* bad : {"", "-", "+", " 200", "200 ", "20x", "0x10", "$10", "2147483648", "99999999999999999999"})
        EXPECT_EQ(ParseWholeDecimal(bad, 80), 80) << bad;
}

TEST(ComposePasswordDeliveryBody, SendsBothTextsUnchanged) {
    EXPECT_EQ(ComposePasswordDeliveryBody("a+b c@x.test", "p&w=1 %41"),
              "EmailAddress=a+b c@x.test&Password=p&w=1 %41");
    EXPECT_EQ(ComposePasswordDeliveryBody("m@x.test", ""), "EmailAddress=m@x.test&Password=");
}

}  // namespace
