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
#include "wide_text.h"
#include "win32/handles.h"

#include <cstddef>

namespace {

UtcMoment CurrentUtcMoment() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return UtcMoment{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// A value of the toolbar's as the bytes it sends: the ANSI code page's.
std::string UserValueBytes(const std::string& path, const char* name) {
    return AnsiBytes(ReadRegistryText(HKEY_CURRENT_USER, path, name));
}

// A count of milliseconds as text, through the conversion of size_t, which
// the setup program has for its counts anyway: one copy of it in each build.
std::string MillisecondsText(unsigned long milliseconds) { return std::to_string(std::size_t{milliseconds}); }

// Whether a report may start: always without a budget; with one, while at
// least kReportLeastMs of it is left. Logs the request that is not attempted.
bool ReportMayStart(const ReportBudget* budget, LogPieces request) {
    if (!budget) return true;
    const unsigned long left = MillisecondsLeft(budget->time, GetTickCount64());
    if (left >= kReportLeastMs) return true;
    LogStep(budget->context, "reports", request,
            "not attempted: " + MillisecondsText(left) + " ms left of the reports' " +
                MillisecondsText(budget->milliseconds) + " ms");
    return false;
}

// Logs a report given up at the reports' deadline, or not attempted by then.
void LogGivenUp(const ReportBudget* budget, const HttpExchange& exchange, LogPieces request) {
    if (!budget || !exchange.givenUp) return;
    LogStep(budget->context, "reports", request,
            exchange.error == ERROR_BUSY
                ? "not attempted: a request given up earlier still holds the network"
                : "given up at the reports' deadline (" + MillisecondsText(budget->milliseconds) + " ms)");
}

}  // namespace

ReportBudget::ReportBudget(const SetupContext& context, unsigned long milliseconds)
    : context(context), milliseconds(milliseconds), time(BudgetFrom(GetTickCount64(), milliseconds)) {}

std::string UtcDateStamp() { return FormatDateStamp(CurrentUtcMoment()); }

std::string UtcTimeStamp() { return FormatTimeStamp(CurrentUtcMoment()); }

std::string BuildStatRecord(const SetupContext& context) {
    const std::string base = GetBaseKey(context);
    const std::string stat = base + "\\Stat";
    StatFields fields;
    fields.id = UserValueBytes(stat, "ID");
    fields.barId = UserValueBytes(base, "BarID");
    fields.dateStamp = UtcDateStamp();
    fields.agent = UserValueBytes(stat, "Agent");
    fields.os = UserValueBytes(stat, "OS");
    fields.language = UserValueBytes(stat, "Language");
    fields.version = UserValueBytes(stat, "Version");
    fields.moduleKey = AnsiBytes(context.moduleKey);
    fields.clientId = UserValueBytes(base, "ClientID");
    return ComposeStatRecord(fields);
}

std::string BuildUninstallEvent(const SetupContext& context) {
    const std::string record = BuildStatRecord(context);
    return ComposeUninstallEvent(record, UtcTimeStamp());
}

bool PostToHost(const SetupContext& context, const std::string& body, const std::string& host,
                const std::string& path, std::optional<int>* status, const ReportBudget* budget) {
    if (status) status->reset();
    if (body.empty() || host.empty() || path.empty()) return false;
    if (!ReportMayStart(budget, {"POST to host ", host})) return false;
    HttpExchangeRequest request =
        FormPost(AnsiBytes("Post" + context.moduleKey),
                 HttpTarget{AnsiBytes(host), INTERNET_DEFAULT_HTTP_PORT, AnsiBytes(path), false}, body);
    request.succeeded = StatPostSucceeded;
    request.reply = ReplyUse::DiscardOnSuccess;
    request.budget = budget ? &budget->time : nullptr;
    const HttpExchange exchange = ExchangeHttp(request);
    LogGivenUp(budget, exchange, {"POST to host ", host});
    if (status && exchange.answered) *status = exchange.status;
    return exchange.succeeded;
}

bool RequestEventUrl(const std::string& url, std::optional<int>* status, const ReportBudget* budget) {
    if (status) status->reset();
    if (!ReportMayStart(budget, {"GET ", AddressForLog(url)})) return false;
    HttpExchangeRequest request;
    request.agent = "Tormell";
    request.target = SplitEventAddress(AnsiBytes(url));
    request.flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION;
    request.succeeded = EventFetchSucceeded;
    request.reply = ReplyUse::Discard;
    request.bufferSize = 8192;
    request.budget = budget ? &budget->time : nullptr;
    const HttpExchange exchange = ExchangeHttp(request);
    LogGivenUp(budget, exchange, {"GET ", AddressForLog(url)});
    if (status && exchange.answered) *status = exchange.status;
    return exchange.succeeded;
}
