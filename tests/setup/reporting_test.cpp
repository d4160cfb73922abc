// Reports over HTTP as the uninstall sends them: the statistics record from the
// registry, the uninstall event POST and the event address GET, against a
// local recording server reached by any host name through the user's proxy
// setting; the time they share, in process and in the whole uninstall.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <iostream>

#include "core/path_text.h"
#include "core/stat_record.h"
#include "context.h"
#include "harness.h"
#include "http_recorder.h"
#include "http_client.h"
#include "install_helpers.h"
#include "log_reader.h"
#include "reporting.h"
#include "system_records.h"
#include "stored_form.h"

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

    // The last second of a year: each field of the date differs from the next moment's.
    static constexpr UtcMoment kYearsEnd{2024, 12, 31, 23, 59, 59};

    // How the two reports went under one budget, the server answering each as
    // told, and how long they took together.
    struct BothReports {
        bool posted = false;
        HttpExchange get;
        long long took = 0;
    };
    BothReports SendBothReports(HttpRecorder& server, const HttpReply& post, const HttpReply& get,
                                unsigned long budgetMs) {
        BothReports reports;
        const auto start = std::chrono::steady_clock::now();
        const ReportBudget budget(budgetMs);
        server.SetReply(post);
        reports.posted = PostToHost(context_, "a=b", "stats.example.test", "/p", &budget).succeeded;
        server.SetReply(get);
        reports.get = RequestEventUrl(context_, "http://events.example.test/e?id=5", &budget);
        reports.took = MillisecondsSince(start);
        return reports;
    }

    SetupContext context_;
};

TEST_F(Reporting, DoneTellsTheDateAndTimeOfOneMoment) {
    EXPECT_TRUE(WriteUninstallEventDone(context_, kYearsEnd));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Done"),
              "20241231235959");
}

TEST_F(Reporting, StatRecordWithEveryValueMissing) {
    EXPECT_EQ(BuildStatRecord(context_, kYearsEnd), "0^^^20241231^ ^^^KestrovaReport^_~");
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
    EXPECT_EQ(BuildStatRecord(context_, kYearsEnd),
              "0^id 7&x=1^bar+9^20241231^Mozilla/5.0 (Windows) Windows 7^en-US^2.1.0^KestrovaReport^c%41~");

    SetRegString(HKEY_CURRENT_USER, kStatKey, "OS", "Windows 7", REG_EXPAND_SZ);
    SetRegDword(HKEY_CURRENT_USER, kBaseKey, "ClientID", 5);
    EXPECT_EQ(BuildStatRecord(context_, kYearsEnd),
              "0^id 7&x=1^bar+9^20241231^Mozilla/5.0 (Windows) ^en-US^2.1.0^KestrovaReport^_~");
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
    EXPECT_TRUE(PostToHost(context_, body, "stats.example.test", "/stat/collect.php?src=bar").succeeded);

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
    EXPECT_FALSE(PostToHost(context_, "", "stats.example.test", "/p").succeeded);
    EXPECT_FALSE(PostToHost(context_, "a=b", "", "/p").succeeded);
    EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", "").succeeded);
    EXPECT_TRUE(PostToHost(context_, "a=b", "stats.example.test", "/p").succeeded);  // the server was there all along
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
        EXPECT_EQ(PostToHost(context_, "a=b", "stats.example.test", "/p").succeeded, c.success) << c.status;
        EXPECT_EQ(RequestEventUrl(context_, "http://events.example.test/e").succeeded, c.success) << c.status;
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
        EXPECT_TRUE(RequestEventUrl(context_, address).succeeded) << address;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << address;
        // A plain GET, never a tunnel to port 443; the version is the platform's own.
        EXPECT_EQ(requests[0].requestLine.substr(0, strlen(expectedStart)), expectedStart);
        EXPECT_EQ(requests[0].Header("User-Agent"), "Tormell");
        EXPECT_FALSE(requests[0].HasHeader("Content-Type"));
        EXPECT_EQ(requests[0].body, "");
    }
}

// An address whose port the platform's 16 bits cannot hold (it would reach
// another port) or that holds a line end (it would add lines to the request)
// is not used: nothing is sent, and the log says why.
TEST_F(Reporting, AnAddressThatWouldGoElsewhereOrChangeTheRequestIsNotUsed) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    const std::string folder = FreshFolder("KReportRefusal");
    context_.logFile = folder + "setup.log";
    context_.commandLine.arguments = {"uninstall.exe", "-uninstall"};
    const struct {
        const char* what;
        std::string host;
        std::string url;
        std::vector<Expected> logged;
    } cases[] = {
        {"ports of 17 bits and more", "",
         "http://events.example.test:" + std::to_string(65536 + 445) + "/u",
         {{"-uninstall", "event address", "GET http://events.example.test:65981",
           "not sent: the port is outside 0 to 65535"}}},
        {"a port of 27 bits", "", "http://events.example.test:99999999/u",
         {{"-uninstall", "event address", "", "not sent: the port is outside 0 to 65535"}}},
        {"line ends in the event address and the statistics host", "stats.example.test\r\nX-Injected: 1",
         "http://events.example.test/u\r\nX-Injected: 1",
         {{"-uninstall", "uninstall event", "", "not sent: the host holds a control character"},
          {"-uninstall", "event address", "", "not sent: the path holds a control character"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(context_.logFile.c_str());
        server.ClearRequests();
        DeleteRegTree(HKEY_CURRENT_USER, kBaseKey);
        SetRegString(HKEY_CURRENT_USER, kStatKey, "Host", c.host);
        SetRegString(HKEY_CURRENT_USER, kStatKey, "Path", "/stat/event.php");
        SetRegString(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Url", c.url);
        ReportUninstall(context_);
        EXPECT_EQ(server.Requests().size(), 0u);
        ExpectInOrder(ReadLog(context_.logFile), c.logged);
        EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, std::string(kBaseKey) + "\\LogEvents\\Uninstall", "Done"));
    }
    RemoveTree(folder);
}

// No answer stays in the user's web cache: no trace of the toolbar's reports,
// nor of where they went, after the uninstall.
TEST_F(Reporting, NoAnswerIsKeptInTheWebCache) {
    char cache[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_INTERNET_CACHE, nullptr, 0, cache), S_OK);
    const std::vector<std::string> before = ListTree(cache);
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    const HttpReply cacheable{ReplyKind::Answer, 200, "a reply the cache would keep"};
    const BothReports reports = SendBothReports(server, cacheable, cacheable, kReportsBudgetMs);
    EXPECT_TRUE(reports.posted);
    EXPECT_TRUE(reports.get.succeeded);
    EXPECT_EQ(ListTree(cache), before) << cache;
}

TEST_F(Reporting, ServerThatIsDownOrClosesFailsAtOnce) {
    {
        ProxyThrough proxy(ClosedLocalPort());
        const auto start = std::chrono::steady_clock::now();
        // No answer came: the exchange carries the system's error, which the log prints.
        const HttpExchange refused = PostToHost(context_, "a=b", "stats.example.test", "/p");
        EXPECT_FALSE(refused.succeeded);
        EXPECT_FALSE(refused.answered);
        EXPECT_FALSE(refused.outcome);
        EXPECT_NE(refused.outcome.Error(), 0ul);
        EXPECT_FALSE(RequestEventUrl(context_, "http://events.example.test/e").succeeded);
        EXPECT_LT(MillisecondsSince(start), 10000);
    }
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    server.SetReply({ReplyKind::CloseWithoutAnswer, 0, ""});
    EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", "/p").succeeded);
    EXPECT_FALSE(RequestEventUrl(context_, "http://events.example.test/e").succeeded);
    EXPECT_GE(server.Requests().size(), 2u);
}

TEST_F(Reporting, ServerThatNeverAnswersIsGivenUpWithinTheBound) {
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    server.SetReply({ReplyKind::NeverAnswer, 0, ""});
    const long long bound = kTransferTimeoutMs + 10000;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(PostToHost(context_, "a=b", "stats.example.test", "/p").succeeded);
    EXPECT_LT(MillisecondsSince(start), bound);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestEventUrl(context_, "http://events.example.test/e").succeeded);
    EXPECT_LT(MillisecondsSince(start), bound);
    EXPECT_GE(server.Requests().size(), 2u);
}

size_t RequestsWithVerb(const HttpRecorder& server, const std::string& verb) {
    size_t count = 0;
    for (const HttpRequest& request : server.Requests()) count += request.requestLine.rfind(verb + " ", 0) == 0;
    return count;
}

// Under a budget the reports share its time: a silent server is given what is
// left of it, and a report that would start with almost nothing left is not
// attempted, and the log says so.
TEST_F(Reporting, ReportsUnderABudgetShareItsTime) {
    const std::string logFile = FreshFolder("reporting-budget") + "reports.log";
    context_.logFile = logFile;
    context_.commandLine.arguments = {"C:\\somewhere\\uninstall.exe", "-uninstall"};
    HttpRecorder server;
    ProxyThrough proxy(server.Port());
    constexpr unsigned long kBudget = 3000;
    const HttpReply answer{ReplyKind::Answer, 200, "ok"};
    const HttpReply silence{ReplyKind::NeverAnswer, 0, ""};
    const struct {
        const char* name;
        HttpReply post, get;
        bool posted, fetched;
        bool getAttempted;
        long long atLeastMs;  // the two together
    } cases[] = {
        {"both answer", answer, answer, true, true, true, 0},
        {"the statistics server is silent", silence, answer, false, false, false, kBudget - 300},
        {"the event address is silent", answer, silence, true, false, true, kBudget - 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        DeleteFileA(logFile.c_str());
        const BothReports reports = SendBothReports(server, c.post, c.get, kBudget);
        std::cout << "      " << c.name << ": both reports " << reports.took << " ms\n";
        EXPECT_EQ(reports.posted, c.posted);
        EXPECT_EQ(reports.get.succeeded, c.fetched);
        EXPECT_GE(reports.took, c.atLeastMs);
        EXPECT_LT(reports.took, static_cast<long long>(kBudget) + 1000);
        EXPECT_GE(RequestsWithVerb(server, "POST"), 1u);
        EXPECT_EQ(RequestsWithVerb(server, "GET"), c.getAttempted ? 1u : 0u);
        const std::string log = ReadFileBytes(logFile).value_or("");
        if (c.getAttempted) {
            // A silent server's request ends at the deadline, by the system's
            // own bound or given up there, whichever comes first.
            const std::string givenUp =
                " | -uninstall | reports | GET http://events.example.test | given up at the reports' deadline (3000 ms)\r\n";
            const bool onlyGivenUp = log.size() == 20 + givenUp.size() && log.find(givenUp) == 20;
            EXPECT_TRUE(log == "" || (!c.fetched && onlyGivenUp)) << log;
        } else {
            EXPECT_FALSE(reports.get.answered);
            EXPECT_NE(log.find(" | -uninstall | reports | GET http://events.example.test | not attempted: "),
                      std::string::npos)
                << log;
        }
    }
    // Without a budget each report has the bounds of its own again.
    server.SetReply(answer);
    EXPECT_TRUE(RequestEventUrl(context_, "http://events.example.test/e").succeeded);
    RemoveTree("C:\\reporting-budget");
}

// Reports that the network holds, with a server that trickles its answer a
// byte at a time or a connection that never completes, are given up at the
// budget's deadline and the log says so. One the system still holds keeps the
// next from starting until it has let go (its handle numbers must not name the
// next one's): within that one's own deadline, or not at all.
TEST_F(Reporting, ReportsThatTheNetworkHoldsAreGivenUpAtTheDeadline) {
    const std::string logFile = FreshFolder("reporting-held") + "reports.log";
    context_.logFile = logFile;
    context_.commandLine.arguments = {"C:\\somewhere\\uninstall.exe", "-uninstall"};
    const HttpReply answer{ReplyKind::Answer, 200, "ok"};
    const HttpReply trickle{ReplyKind::Trickle, 200, "ok"};
    const auto post = [&](unsigned long budgetMs) {
        const ReportBudget budget(budgetMs);
        return PostToHost(context_, "a=b", "stats.example.test", "/p", &budget).succeeded;
    };
    {
        HttpRecorder trickling;
        trickling.SetReply(trickle);
        HttpRecorder answering;
        {
            ProxyThrough proxy(trickling.Port());
            EXPECT_FALSE(post(1000));
        }
        ProxyThrough proxy(answering.Port());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(post(1000));  // the trickle still holds the request given up
        EXPECT_LT(MillisecondsSince(start), 2000);
        EXPECT_EQ(answering.Requests().size(), 0u);
        EXPECT_NE(ReadFileBytes(logFile).value_or("").find(" | reports | POST to host stats.example.test | not "
                                                           "attempted: a request given up earlier still holds the "
                                                           "network"),
                  std::string::npos);
    }
    {
        // The trickle has ended with its server: the system let go.
        HttpRecorder answering;
        ProxyThrough proxy(answering.Port());
        EXPECT_TRUE(post(3000));
    }

    constexpr unsigned long kBudget = 3000;
    const std::string postGivenUp =
        " | -uninstall | reports | POST to host stats.example.test | given up at the reports' deadline (3000 ms)";
    const std::string getGivenUp =
        " | -uninstall | reports | GET http://events.example.test | given up at the reports' deadline (3000 ms)";
    const std::string getNotAttempted = " | -uninstall | reports | GET http://events.example.test | not attempted: ";
    const struct {
        const char* name;
        HttpReply post, get;
        bool connects;
        bool posted;
        bool getAttempted;
        std::vector<std::string> logged;
    } cases[] = {
        {"the statistics server trickles", trickle, answer, true, false, false, {postGivenUp, getNotAttempted}},
        {"the event address trickles", answer, trickle, true, true, true, {getGivenUp}},
        {"no connection completes", answer, answer, false, false, false, {postGivenUp, getNotAttempted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(logFile.c_str());
        // Each case with a server of its own: the trickle ends with it.
        HttpRecorder server;
        UnconnectablePort unconnectable;
        ProxyThrough proxy(c.connects ? server.Port() : unconnectable.Port());
        const BothReports reports = SendBothReports(server, c.post, c.get, kBudget);
        std::cout << "      " << c.name << ": both reports " << reports.took << " ms\n";
        EXPECT_EQ(reports.posted, c.posted);
        EXPECT_FALSE(reports.get.succeeded);
        EXPECT_GE(reports.took, static_cast<long long>(kBudget) - 300);
        EXPECT_LT(reports.took, static_cast<long long>(kBudget) + 1000);
        EXPECT_EQ(RequestsWithVerb(server, "POST"), c.connects ? 1u : 0u);
        EXPECT_EQ(RequestsWithVerb(server, "GET"), c.getAttempted ? 1u : 0u);
        const std::string log = ReadFileBytes(logFile).value_or("");
        for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    RemoveTree("C:\\reporting-held");
}

}  // namespace

namespace {

namespace sample = harness::sample_package;

const char kReportsLogFolder[] = "C:\\kestrova-reports\\";
const char kPassword[] = "Tr0ub4dor &3";

// How one uninstall went: its run, how long it took (in all, and from the
// password's OK on), its log.
struct TimedUninstall {
    RunResult run;
    long long milliseconds = 0;
    long long afterPasswordMs = 0;
    std::string log;
};

// The whole uninstall as the list of installed programs starts it, the
// password typed and the question answered Yes, with both reports' servers
// answering as told; the rest of the uninstall is the same in every run.
class UninstallReports : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        const std::string browser = StageRecorder("reports-browser") + "recorder.exe";
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", Quote(browser) + " -nohome");
        SetRegString(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", Quote(browser) + " \"%1\"");
    }
    void TearDown() override {
        CleanUp();
        RemoveTree("C:\\tests\\reports-browser");
        RemoveTree("C:\\tests\\reports-package");
    }
    static void CleanUp() {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
        RemoveTree(kReportsLogFolder);
    }

    // `connects`: false, no connection to any server completes.
    static TimedUninstall InstallAndUninstall(const HttpReply& reply, bool statisticsServer, bool connects = true) {
        CleanUp();
        MakeFolders(kReportsLogFolder);
        const std::string logFile = std::string(kReportsLogFolder) + "setup.log";
        const std::string package = StagePackage("reports-package");
        WritePrivateProfileStringA("Settings", "LogFile", logFile.c_str(), (package + "toolbar.ini").c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, (package + "toolbar.ini").c_str());
        TimedUninstall timed;
        RunResult install = RunProgram(Quote(package + "uninstall.exe") + " -install", PressInTurn({}), 60000);
        EXPECT_TRUE(install.started && !install.timedOut && install.dialogs.empty());
        EXPECT_TRUE(OwnedProgramsEnded());

        const std::string stat = std::string(sample::kBaseKey) + "\\Stat";
        SetRegString(HKEY_LOCAL_MACHINE, std::string(sample::kBaseKey) + "\\Options", "SuperPass",
                     StoredValue(kPassword, sample::kModuleKey));
        if (statisticsServer) SetRegString(HKEY_CURRENT_USER, stat, "Host", "stats.example.test");
        SetRegString(HKEY_CURRENT_USER, stat, "Path", "/stat/event.php");
        SetRegString(HKEY_CURRENT_USER, std::string(sample::kBaseKey) + "\\LogEvents\\Uninstall", "Url",
                     "http://events.example.test/log?ev=uninstall");

        HttpRecorder server;
        server.SetReply(reply);
        UnconnectablePort unconnectable;
        ProxyThrough proxy(connects ? server.Port() : unconnectable.Port());
        const auto command = GetRegString(HKEY_LOCAL_MACHINE, sample::kUninstallEntry, "UninstallString");
        EXPECT_TRUE(command);
        const auto start = std::chrono::steady_clock::now();
        auto passwordGiven = start;
        timed.run = RunProgram(command.value_or(""), [&passwordGiven](const Dialog& dialog) {
            const bool password = dialog.caption == "Password Required";
            if (password) SetFirstEditText(dialog.window, kPassword);
            PressButton(dialog.window, password ? IDOK : IDYES);
            if (password) passwordGiven = std::chrono::steady_clock::now();
        }, 120000);
        timed.milliseconds = MillisecondsSince(start);
        timed.afterPasswordMs = MillisecondsSince(passwordGiven);
        timed.log = ReadFileBytes(logFile).value_or("");
        return timed;
    }

    // The uninstall went to its end: Cache gone, the records removed, the
    // program folder handed to the next start.
    static void ExpectFinished(const TimedUninstall& timed) {
        EXPECT_TRUE(timed.run.started && !timed.run.timedOut);
        EXPECT_EQ(timed.run.exitCode, 0u);
        ASSERT_EQ(timed.run.dialogs.size(), 2u) << timed.log;  // the password, then the question
        EXPECT_EQ(timed.run.dialogs[1].caption, "Setup") << timed.run.dialogs[1].ToString();
        EXPECT_FALSE(FolderExists(sample::kInstallFolder + "Cache"));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, sample::kUninstallEntry));
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, sample::kBaseKey));
        EXPECT_FALSE(PendingFileOperationsIn(sample::kInstallFolder).empty());
        EXPECT_NE(timed.log.find(" | -uninstall | end |  | job over"), std::string::npos) << timed.log;
    }

    SavedRegistryValue savedBrowser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
    SavedRegistryValue savedShell_{HKEY_CLASSES_ROOT, "http\\shell\\open\\command", ""};
};

// Servers that accept and never answer hold the uninstall for the reports'
// budget, not once for each report: against the same uninstall with answering
// servers, it takes that budget longer at most, and it still finishes.
TEST_F(UninstallReports, SilentServersHoldTheUninstallForTheReportsBudgetAtMost) {
    const TimedUninstall answered = InstallAndUninstall({ReplyKind::Answer, 200, "ok"}, true);
    ExpectFinished(answered);
    std::cout << "      answering servers: uninstall " << answered.milliseconds << " ms\n";
    EXPECT_NE(answered.log.find("| uninstall event | POST to host stats.example.test | accepted, HTTP status 200"),
              std::string::npos)
        << answered.log;

    const struct {
        const char* name;
        bool statisticsServer;
        const char* expectedLine;
    } cases[] = {
        // The event takes the whole budget; the event address is not attempted.
        {"both reports silent", true,
         "| reports | GET http://events.example.test | not attempted: "},
        // Alone, the event address gets the whole budget, not its own longer bounds.
        {"the event address alone, silent", false,
         "| event address | GET http://events.example.test | not accepted: no answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimedUninstall silent = InstallAndUninstall({ReplyKind::NeverAnswer, 0, ""}, c.statisticsServer);
        ExpectFinished(silent);
        const long long longer = silent.milliseconds - answered.milliseconds;
        std::cout << "      " << c.name << ": uninstall " << silent.milliseconds << " ms, " << longer
                  << " ms longer\n";
        EXPECT_LT(longer, static_cast<long long>(kReportsBudgetMs) + 3000);
        EXPECT_GT(longer, static_cast<long long>(kReportsBudgetMs) - 3000) << "the servers were not silent";
        EXPECT_NE(silent.log.find(c.expectedLine), std::string::npos) << silent.log;
    }
}

// A statistics server that trickles its answer a byte at a time, or a network
// on which no connection completes (a firewall that drops packets): the
// uninstall still finishes, the toolbar gone from the list, well within 20 s
// of the password's OK.
TEST_F(UninstallReports, SlowNetworksEndTheUninstallSoonAfterThePassword) {
    const struct {
        const char* name;
        HttpReply reply;
        bool connects;
    } cases[] = {
        {"the servers trickle their answers", {ReplyKind::Trickle, 200, "ok"}, true},
        {"no connection completes", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimedUninstall slow = InstallAndUninstall(c.reply, true, c.connects);
        ExpectFinished(slow);
        std::cout << "      " << c.name << ": " << slow.afterPasswordMs << " ms after the password\n";
        EXPECT_LT(slow.afterPasswordMs, 20000);
        EXPECT_NE(slow.log.find("| reports | POST to host stats.example.test | given up at the reports' deadline"),
                  std::string::npos)
            << slow.log;
    }
}

}  // namespace
