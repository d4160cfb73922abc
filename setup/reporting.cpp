#include "reporting.h"

#include <windows.h>
#include <wininet.h>

#include "core/http_address.h"
#include "core/stat_record.h"
#include "environment.h"
#include "registry.h"
#include "win32/handles.h"

namespace {

const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded\r\n";

UtcMoment CurrentUtcMoment() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return UtcMoment{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// Bounds every wait of a request made through `handle` (session, connection or
// request; set on each, since not every WinINet passes them down).
void BoundWaits(HINTERNET handle) {
    DWORD connect = kConnectTimeoutMs;
    DWORD transfer = kTransferTimeoutMs;
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &transfer, sizeof transfer);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &transfer, sizeof transfer);
}

UniqueInternetHandle OpenSession(const std::string& agent) {
    UniqueInternetHandle session(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session) BoundWaits(session.get());
    return session;
}

UniqueInternetHandle Connect(HINTERNET session, const std::string& host, int port) {
    UniqueInternetHandle connection(InternetConnectA(session, host.c_str(), static_cast<INTERNET_PORT>(port),
                                                     nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (connection) BoundWaits(connection.get());
    return connection;
}

// Sends the request; false when that fails or no answer came at all. (A server
// that closes the connection without a word fails the send on Windows; Wine
// reports it as sent, with the status "0" and no header lines.)
bool SendRequest(HINTERNET request, const char* headers, DWORD headersLength, const std::string& body) {
    if (!HttpSendRequestA(request, headers, headersLength, body.empty() ? nullptr : const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size())))
        return false;
    char head[8];
    DWORD length = sizeof head;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, head, &length, nullptr))
        return length > 0 && std::string(head, length).find_first_not_of("\r\n") != std::string::npos;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// The status code as the server sent it: -1 when it is not a whole number, 0
// when it cannot be read at all.
int QueryStatus(HINTERNET request, size_t bufferSize) {
    std::string text(bufferSize, '\0');
    DWORD length = static_cast<DWORD>(bufferSize);
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, text.data(), &length, nullptr)) return 0;
    text.resize(strnlen(text.data(), length < bufferSize ? length : bufferSize));
    return ParseStatusText(text);
}

void DiscardReply(HINTERNET request, size_t chunkSize) {
    std::string chunk(chunkSize, '\0');
    DWORD got = 0;
    while (InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunkSize), &got) && got > 0) {
    }
}

}  // namespace

std::string UtcDateStamp() { return FormatDateStamp(CurrentUtcMoment()); }

std::string UtcTimeStamp() { return FormatTimeStamp(CurrentUtcMoment()); }

std::string BuildStatRecord() {
    const std::string base = GetBaseKey();
    const std::string stat = base + "\\Stat";
    StatFields fields;
    fields.id = ReadUserValue(stat, "ID");
    fields.barId = ReadUserValue(base, "BarID");
    fields.dateStamp = UtcDateStamp();
    fields.agent = ReadUserValue(stat, "Agent");
    fields.os = ReadUserValue(stat, "OS");
    fields.language = ReadUserValue(stat, "Language");
    fields.version = ReadUserValue(stat, "Version");
    fields.moduleKey = g_setup.moduleKey;
    fields.clientId = ReadUserValue(base, "ClientID");
    return ComposeStatRecord(fields);
}

std::string BuildUninstallEvent() {
    const std::string record = BuildStatRecord();
    return ComposeUninstallEvent(record, UtcTimeStamp());
}

bool PostToHost(const std::string& body, const std::string& host, const std::string& path) {
    if (body.empty() || host.empty() || path.empty()) return false;
    UniqueInternetHandle session = OpenSession("Post" + g_setup.moduleKey);
    if (!session) return false;
    UniqueInternetHandle connection = Connect(session.get(), host, INTERNET_DEFAULT_HTTP_PORT);
    if (!connection) return false;
    UniqueInternetHandle request(HttpOpenRequestA(connection.get(), "POST", path.c_str(), "HTTP/1.0", nullptr,
                                                  nullptr, INTERNET_FLAG_RELOAD, 0));
    if (!request) return false;
    BoundWaits(request.get());
    if (!SendRequest(request.get(), kFormContentType, static_cast<DWORD>(sizeof kFormContentType - 1), body))
        return false;
    const bool succeeded = StatPostSucceeded(QueryStatus(request.get(), 2048));
    if (succeeded) DiscardReply(request.get(), 2048);
    // Closed in the order request, connection, session: the reverse of opening.
    return succeeded;
}

bool RequestEventUrl(const std::string& url) {
    UniqueInternetHandle session = OpenSession("Tormell");
    if (!session) return false;
    const HttpTarget target = SplitEventAddress(url);
    UniqueInternetHandle connection = Connect(session.get(), target.host, target.port);
    if (!connection) return false;
    UniqueInternetHandle request(HttpOpenRequestA(connection.get(), nullptr, target.path.c_str(), nullptr, nullptr,
                                                  nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION, 0));
    if (!request) return false;
    BoundWaits(request.get());
    if (!SendRequest(request.get(), nullptr, 0, std::string())) return false;
    const int status = QueryStatus(request.get(), 8192);
    DiscardReply(request.get(), 8192);
    return EventFetchSucceeded(status);
}
