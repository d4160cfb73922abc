#include "reporting.h"

#include <windows.h>
#include <wininet.h>

#include "core/http_address.h"
#include "core/stat_record.h"
#include "http_client.h"
#include "registry.h"
#include "win32/handles.h"

namespace {

UtcMoment CurrentUtcMoment() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return UtcMoment{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::string UserValue(const std::string& path, const char* name) {
    return ReadRegistryText(HKEY_CURRENT_USER, path, name);
}

}  // namespace

std::string UtcDateStamp() { return FormatDateStamp(CurrentUtcMoment()); }

std::string UtcTimeStamp() { return FormatTimeStamp(CurrentUtcMoment()); }

std::string BuildStatRecord(const SetupContext& context) {
    const std::string base = GetBaseKey(context);
    const std::string stat = base + "\\Stat";
    StatFields fields;
    fields.id = UserValue(stat, "ID");
    fields.barId = UserValue(base, "BarID");
    fields.dateStamp = UtcDateStamp();
    fields.agent = UserValue(stat, "Agent");
    fields.os = UserValue(stat, "OS");
    fields.language = UserValue(stat, "Language");
    fields.version = UserValue(stat, "Version");
    fields.moduleKey = context.moduleKey;
    fields.clientId = UserValue(base, "ClientID");
    return ComposeStatRecord(fields);
}

std::string BuildUninstallEvent(const SetupContext& context) {
    const std::string record = BuildStatRecord(context);
    return ComposeUninstallEvent(record, UtcTimeStamp());
}

bool PostToHost(const SetupContext& context, const std::string& body, const std::string& host,
                const std::string& path, std::optional<int>* status) {
    if (status) status->reset();
    if (body.empty() || host.empty() || path.empty()) return false;
    // Declared in opening order, so they close request, connection, session.
    UniqueInternetHandle session = OpenInternetSession("Post" + context.moduleKey);
    if (!session) return false;
    UniqueInternetHandle connection = ConnectHttp(session.get(), host, INTERNET_DEFAULT_HTTP_PORT);
    if (!connection) return false;
    UniqueInternetHandle request = OpenHttpRequest(connection.get(), "POST", path, "HTTP/1.0", INTERNET_FLAG_RELOAD);
    if (!request) return false;
    if (!SendHttpRequest(request.get(), kFormContentType, kFormContentTypeLength, body)) return false;
    const int answered = QueryHttpStatus(request.get(), 2048);
    if (status) *status = answered;
    const bool succeeded = StatPostSucceeded(answered);
    if (succeeded) DiscardHttpReply(request.get(), 2048);
    return succeeded;
}

bool RequestEventUrl(const std::string& url, std::optional<int>* status) {
    if (status) status->reset();
    UniqueInternetHandle session = OpenInternetSession("Tormell");
    if (!session) return false;
    const HttpTarget target = SplitEventAddress(url);
    UniqueInternetHandle connection = ConnectHttp(session.get(), target.host, target.port);
    if (!connection) return false;
    UniqueInternetHandle request = OpenHttpRequest(connection.get(), nullptr, target.path, nullptr,
                                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION);
    if (!request) return false;
    if (!SendHttpRequest(request.get(), nullptr, 0, std::string())) return false;
    const int answered = QueryHttpStatus(request.get(), 8192);
    if (status) *status = answered;
    DiscardHttpReply(request.get(), 8192);
    return EventFetchSucceeded(answered);
}
