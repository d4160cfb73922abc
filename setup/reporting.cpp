#include "reporting.h"

#include <windows.h>
#include <wininet.h>

#include "core/http_address.h"
#include "core/http_status.h"
#include "core/log_line.h"
#include "core/stat_record.h"
#include "http_client.h"
#include "registry.h"
#include "setup_log.h"
#include "system_records.h"
#include "wide_text.h"

#include <cstddef>
#include <optional>

namespace {

// The statistics values: the per-user base key\Stat.
std::string StatKey(const SetupContext& context) { return GetBaseKey(context) + "\\Stat"; }

// A value of the toolbar's as the bytes it sends: the ANSI code page's.
std::string UserValueBytes(const SetupContext& context, const std::string& path, const char* name) {
    return AnsiBytes(ReadRegistryText(context.userRoot, path, name));
}

// A count of milliseconds as text, through the conversion of size_t, which
// the setup program has for its counts anyway: one copy of it in each build.
std::string MillisecondsText(unsigned long milliseconds) { return std::to_string(std::size_t{milliseconds}); }

// Whether a report may start: always without a budget; with one, while at
// least kReportLeastMs of it is left. Logs the request that is not attempted.
bool ReportMayStart(const SetupContext& context, const ReportBudget* budget, LogPieces request) {
    if (!budget) return true;
    const unsigned long left = MillisecondsLeft(budget->time, GetTickCount64());
    if (left >= kReportLeastMs) return true;
    LogStep(context, "reports", request,
            "not attempted: " + MillisecondsText(left) + " ms left of the reports' " +
                MillisecondsText(budget->milliseconds) + " ms");
    return false;
}

// Logs a report given up at the reports' deadline, or not attempted by then.
void LogGivenUp(const SetupContext& context, const ReportBudget* budget, const HttpExchange& exchange,
                LogPieces request) {
    if (!budget || !exchange.givenUp) return;
    LogStep(context, "reports", request,
            exchange.outcome.Error() == ERROR_BUSY
                ? "not attempted: a request given up earlier still holds the network"
                : "given up at the reports' deadline (" + MillisecondsText(budget->milliseconds) + " ms)");
}

// A report's line: how the server answered, or the system's error when no answer came.
void LogReport(const SetupContext& context, std::string_view step, LogPieces request, const HttpExchange& exchange) {
    if (!Logging(context)) return;
    if (!exchange.refusal.empty()) return LogStep(context, step, request, "not sent: " + std::string(exchange.refusal));
    std::string outcome = RequestOutcome(exchange.succeeded, exchange.answered ? std::optional<int>(exchange.status)
                                                                               : std::nullopt);
    if (!exchange.answered && exchange.outcome.Error() != 0) outcome += ", " + FailureText(exchange.outcome.Error());
    LogStep(context, step, request, outcome);
}

// A failure that names no system error: the report was not sent.
HttpExchange NotSent() {
    HttpExchange exchange;
    exchange.outcome = Outcome::Failure(0);
    return exchange;
}

}  // namespace

ReportBudget::ReportBudget(unsigned long milliseconds)
    : milliseconds(milliseconds), time(BudgetFrom(GetTickCount64(), milliseconds)) {}

std::string BuildStatRecord(const SetupContext& context, const UtcMoment& moment) {
    const std::string base = GetBaseKey(context);
    const std::string stat = StatKey(context);
    StatFields fields;
    fields.id = UserValueBytes(context, stat, "ID");
    fields.barId = UserValueBytes(context, base, "BarID");
    fields.dateStamp = FormatDateStamp(moment);
    fields.agent = UserValueBytes(context, stat, "Agent");
    fields.os = UserValueBytes(context, stat, "OS");
    fields.language = UserValueBytes(context, stat, "Language");
    fields.version = UserValueBytes(context, stat, "Version");
    fields.moduleKey = AnsiBytes(context.moduleKey);
    fields.clientId = UserValueBytes(context, base, "ClientID");
    return ComposeStatRecord(fields);
}

std::string BuildUninstallEvent(const SetupContext& context) {
    const UtcMoment now = CurrentUtcMoment();
    return ComposeUninstallEvent(BuildStatRecord(context, now), FormatTimeStamp(now));
}

HttpExchange PostToHost(const SetupContext& context, const std::string& body, const std::string& host,
                        const std::string& path, const ReportBudget* budget) {
    if (body.empty() || host.empty() || path.empty()) return NotSent();
    if (!ReportMayStart(context, budget, {"POST to host ", host})) return NotSent();
    HttpExchangeRequest request =
        FormPost(AnsiBytes("Post" + context.moduleKey),
                 HttpTarget{AnsiBytes(host), INTERNET_DEFAULT_HTTP_PORT, AnsiBytes(path), false}, body);
    request.succeeded = StatPostSucceeded;
    request.reply = ReplyUse::DiscardOnSuccess;
    request.budget = budget ? &budget->time : nullptr;
    HttpExchange exchange = ExchangeHttp(request);
    LogGivenUp(context, budget, exchange, {"POST to host ", host});
    return exchange;
}

HttpExchange RequestEventUrl(const SetupContext& context, const std::string& url, const ReportBudget* budget) {
    if (!ReportMayStart(context, budget, {"GET ", AddressForLog(url)})) return NotSent();
    HttpExchangeRequest request;
    request.agent = "Tormell";
    request.target = SplitEventAddress(AnsiBytes(url));
    request.flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION;
    request.succeeded = EventFetchSucceeded;
    request.reply = ReplyUse::Discard;
    request.bufferSize = 8192;
    request.budget = budget ? &budget->time : nullptr;
    HttpExchange exchange = ExchangeHttp(request);
    LogGivenUp(context, budget, exchange, {"GET ", AddressForLog(url)});
    return exchange;
}

void ReportUninstall(const SetupContext& context) {
    // The event and the event address together: kReportsBudgetMs at most.
    const ReportBudget budget;
    const std::string statKey = StatKey(context);
    // The log names the host only: the body holds the statistics record, user data.
    const std::string host = ReadRegistryText(context.userRoot, statKey, "Host");
    LogReport(context, "uninstall event", {"POST to host ", host},
              PostToHost(context, BuildUninstallEvent(context), host,
                         ReadRegistryText(context.userRoot, statKey, "Path"), &budget));

    const std::string url = ReadUninstallEventUrl(context);
    if (url.empty()) return;
    const HttpExchange fetched = RequestEventUrl(context, url, &budget);
    LogReport(context, "event address", {"GET ", AddressForLog(url)}, fetched);
    if (fetched.succeeded) WriteUninstallEventDone(context, CurrentUtcMoment());
}
