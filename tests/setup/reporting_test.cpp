// Reports over HTTP as the uninstall sends them: the statistics record from the
// registry, the uninstall event POST and the event address GET, against a
// local recording server reached by any host name through the user's proxy
// setting.
#include <gtest/gtest.h>

#include <chrono>

#include "core/stat_record.h"
#include "context.h"
#include "harness.h"
#include "http_recorder.h"
#include "http_client.h"
#include "reporting.h"

using namespace harness;

namespace {

const char kModuleKey[] = "KestrovaReport";
const char kBaseKey[] = "Software\\KestrovaReport";
const char kStatKey[] = "Software\\KestrovaReport\\Stat";

UtcMoment SystemUtcMoment() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return UtcMoment{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class Reporting : public ::testing::Test {
protected:
    void SetUp() override {
        context_.moduleKey = kModuleKey;
        DeleteRegTree(HKEY_CURRENT_USER, kBaseKey);
    }
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, kBaseKey); }

    // The record built now, with the date stamp it should carry (the clock may
    // pass midnight during the call: either date is accepted).
    static void ExpectRecord(const std::string& expectedWithDate, const std::string& record) {
        const std::string before = FormatDateStamp(SystemUtcMoment());
        const std::string after = FormatDateStamp(SystemUtcMoment());
        const auto with = [&](const std::string& date) {
            std::string text = expectedWithDate;
            return text.replace(text.find("DATE"), 4, date);
        };
        EXPECT_TRUE(record == with(before) || record == with(after)) << record;
    }

    SetupContext context_;
};

TEST_F(Reporting, StampsFollowTheSystemClockInUtc) {
    const UtcMoment before = SystemUtcMoment();
    const std::string date = UtcDateStamp();
    const std::string time = UtcTimeStamp();
    const UtcMoment after = SystemUtcMoment();
    EXPECT_TRUE(date == FormatDateStamp(before) || date == FormatDateStamp(after)) << date;
    EXPECT_TRUE(time == FormatTimeStamp(before) || time == FormatTimeStamp(after)) << time;
    EXPECT_EQ(date.size(), 8u);
    EXPECT_EQ(time.size(), 6u);
}

TEST_F(Reporting, StatRecordWithEveryValueMissing) {
    ExpectRecord("0^^^DATE^ ^^^KestrovaReport^_~", BuildStatRecord(context_));
}

TEST_F(Reporting, StatRecordTakesEachValueFromItsKeyUnchanged) {
    SetRegString(HKEY_CURRENT_USER, kStatKey, "ID", "id 7&x=1");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "BarID", "bar+9");
    SetRegString(HKEY_CURRENT_USER, kStatKey, "Agent", "Mozilla/5.0 (Windows)");
    SetRegString(HKEY_CURRENT_USER, kStatKey, "OS", "Windows 7");
    SetRegString(HKEY_CURRENT_USER, kStatKey, "Language", "en-US");
    SetRegString(HKEY_CURRENT_USER, kStatKey, "Version", "2.1.0");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "ClientID", "c%41");
    // Values under the wrong key, or not plain strings, are not taken.
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "Agent", "wrong key");
    ExpectRecord("0^id 7&x=1^bar+9^DATE^Mozilla/5.0 (Windows) Windows 7^en-US^2.1.0^KestrovaReport^c%41~",
                 BuildStatRecord(context_));

    SetRegString(HKEY_CURRENT_USER, kStatKey, "OS", "Windows 7", REG_EXPAND_SZ);
    SetRegDword(HKEY_CURRENT_USER, kBaseKey, "ClientID", 5);
    ExpectRecord("0^id 7&x=1^bar+9^DATE^Mozilla/5.0 (Windows) ^en-US^2.1.0^KestrovaReport^_~", BuildStatRecord(context_));
}

TEST_F(Reporting, UninstallEventGoesOutAsAnHttp10FormPostUnencoded) {
    SetRegString(HKEY_CURRENT_USER, kStatKey, "ID", "id 7&x=1");
    SetRegString(HKEY_CURRENT_USER, kStatKey, "Agent", "Agent+1");
    SetRegString(HKEY_CURRENT_USER, kBaseKey, "ClientID", "c%41=");
    HttpRecorder server;
    ProxyThrough proxy(server.Port());

    const UtcMoment before = SystemUtcMoment();
    const std::string body = BuildUninstallEvent(context_);
    const UtcMoment after = SystemUtcMoment();
    EXPECT_TRUE(PostToHost(context_, body, "stats.example.test", "/stat/collect.php?src=bar"));

    // "userFile=" + record + "2^" + hhmmss + "^1^_~~"
    const auto expectedBody = [&](const UtcMoment& at) {
        return "userFile=0^id 7&x=1^^" + FormatDateStamp(at) + "^Agent+1 ^^^KestrovaReport^c%41=~2^" +
               FormatTimeStamp(at) + "^1^_~~";
    };
    EXPECT_TRUE(body == expectedBody(before) || body == expectedBody(after)) << body;

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& request = requests[0];
    EXPECT_EQ(request.requestLine, "POST http://stats.example.test:80/stat/collect.php?src=bar HTTP/1.0");
    EXPECT_EQ(request.Header("User-Agent"), "PostKestrovaReport");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(request.body, body);  // bytes unchanged: blanks, &, =, +, % as they are
}

TEST_F(Reporting, PostToHostSendsNothingWithoutBodyHostOrPath) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    EXPECT_FALSE(PostToHost(context_, "", "stats.example.test", "/p"));
    EXPECT_FALSE(PostToHost(context_, "a=b", "", "/p"));
    EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", ""));
    EXPECT_TRUE(PostToHost(context_, "a=b", "stats.example.test", "/p"));  // the server was there all along
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(Reporting, SuccessDependsOnTheStatusCode) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    struct Case {
        int status;
        bool success;
    };
    for (const Case c : {Case{200, true}, Case{201, false}, Case{204, false}, Case{404, false}, Case{500, false}}) {
        server.SetReply({ReplyKind::Answer, c.status, "reply body"});
        EXPECT_EQ(PostToHost(context_, "a=b", "stats.example.test", "/p"), c.success) << c.status;
        EXPECT_EQ(RequestEventUrl("http://events.example.test/e"), c.success) << c.status;
    }
    EXPECT_EQ(server.Requests().size(), 10u);
}

TEST_F(Reporting, EventAddressIsFetchedAsPlainHttpWithTheTormellAgent) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    const std::pair<const char*, const char*> cases[] = {
        {"https://events.example.test/log/u?id=5&x=%41", "GET http://events.example.test:80/log/u?id=5&x=%41 "},
        {"http://events.example.test:8081/u", "GET http://events.example.test:8081/u "},
        {"https://events.example.test:port/u", "GET http://events.example.test:80/u "},  // port not a number: 80
    };
    for (const auto& [address, expectedStart] : cases) {
        server.ClearRequests();
        EXPECT_TRUE(RequestEventUrl(address)) << address;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << address;
        // A plain GET, never a tunnel to port 443; the version is the platform's own.
        EXPECT_EQ(requests[0].requestLine.substr(0, strlen(expectedStart)), expectedStart);
        EXPECT_EQ(requests[0].Header("User-Agent"), "Tormell");
        EXPECT_FALSE(requests[0].HasHeader("Content-Type"));
        EXPECT_EQ(requests[0].body, "");
    }
}

TEST_F(Reporting, ServerThatIsDownOrClosesFailsAtOnce) {
    {
        ProxyThrough proxy(ClosedLocalPort());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", "/p"));
        EXPECT_FALSE(RequestEventUrl("http://events.example.test/e"));
        EXPECT_LT(MillisecondsSince(start), 10000);
    }
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    server.SetReply({ReplyKind::CloseWithoutAnswer, 0, ""});
    EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", "/p"));
    EXPECT_FALSE(RequestEventUrl("http://events.example.test/e"));
    EXPECT_GE(server.Requests().size(), 2u);
}

TEST_F(Reporting, ServerThatNeverAnswersIsGivenUpWithinTheBound) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    server.SetReply({ReplyKind::NeverAnswer, 0, ""});
    const long long bound = kTransferTimeoutMs + 10000;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", "/p"));
    EXPECT_LT(MillisecondsSince(start), bound);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestEventUrl("http://events.example.test/e"));
    EXPECT_LT(MillisecondsSince(start), bound);
    EXPECT_GE(server.Requests().size(), 2u);
}

}  // namespace
