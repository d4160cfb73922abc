#include "http_client.h"

#include <wininet.h>

#include <cstring>

#include "core/http_status.h"
#include "system_dlls.h"

namespace {

const char kCookieExpiry[] = "; expires = Wed, 01-Jan-1999 00:00:00 GMT; Path = /";

// Bounds every wait of a request made through `handle` (session, connection or
// request; set on each, since not every WinINet passes them down). Without
// them Wine waits for a silent server for good.
void BoundWaits(HINTERNET handle) {
    DWORD connect = kConnectTimeoutMs;
    DWORD transfer = kTransferTimeoutMs;
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &transfer, sizeof transfer);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &transfer, sizeof transfer);
}



UniqueInternetHandle OpenInternetSession(const std::string& agent) {
    UniqueInternetHandle session(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session) BoundWaits(session.get());
    return session;
}

UniqueInternetHandle ConnectHttp(HINTERNET session, const std::string& host, int port) {
    UniqueInternetHandle connection(InternetConnectA(session, host.c_str(), static_cast<INTERNET_PORT>(port),
                                                     nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (connection) BoundWaits(connection.get());
    return connection;
}

UniqueInternetHandle OpenHttpRequest(HINTERNET connection, const char* verb, const std::string& path,
                                     const char* version, DWORD flags) {
    UniqueInternetHandle request(
        HttpOpenRequestA(connection, verb, path.c_str(), version, nullptr, nullptr, flags, 0));
    if (request) BoundWaits(request.get());
    return request;
}

// A server that closes the connection without a word fails the send on
// Windows; Wine reports it as sent, with the status "0" and no header lines.
// Both count as a failed send here.
bool SendHttpRequest(HINTERNET request, const char* headers, DWORD headersLength, const std::string& body) {
    if (!HttpSendRequestA(request, headers, headersLength, body.empty() ? nullptr : const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size())))
        return false;
    char head[8];
    DWORD length = sizeof head;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, head, &length, nullptr))
        return std::string(head, length < sizeof head ? length : sizeof head).find_first_not_of("\r\n") !=
               std::string::npos;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// Bounds the waits of a connection or request by what is left of `budget`
// when that is less than the bounds above. Set on the connection and, right
// before the send, on the request: what the system honours.
void BoundWaitsWithin(HINTERNET handle, const TimeBudget& budget) {
    const ULONGLONG now = GetTickCount64();
    DWORD connect = WaitWithin(budget, now, kConnectTimeoutMs);
    DWORD transfer = WaitWithin(budget, now, kTransferTimeoutMs);
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &transfer, sizeof transfer);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &transfer, sizeof transfer);
}

// Reads the reply and throws it away, each read bounded by what is left of
// `budget`; stops once it is spent.
void DiscardHttpReplyWithin(HINTERNET request, size_t chunkSize, const TimeBudget& budget) {
    std::string chunk(chunkSize, '\0');
    DWORD got = 0;
    for (unsigned long total = 0; total < kReplyReadLimit && MillisecondsLeft(budget, GetTickCount64()) > 0;
         total += got) {
        DWORD receive = WaitWithin(budget, GetTickCount64(), kTransferTimeoutMs);
        InternetSetOptionA(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
        if (!InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunkSize), &got) || got == 0) break;
    }
}

// The status code as the server sent it, read into `bufferSize` bytes: -1
// when it is not a whole number, 0 when it cannot be read.
int QueryHttpStatus(HINTERNET request, size_t bufferSize) {
    std::string text(bufferSize, '\0');
    DWORD length = static_cast<DWORD>(bufferSize);
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, text.data(), &length, nullptr)) return 0;
    text.resize(strnlen(text.data(), length < bufferSize ? length : bufferSize));
    return ParseStatusText(text);
}

// The reply body in chunks of `chunkSize`, up to kReplyReadLimit bytes.
std::string ReadHttpReply(HINTERNET request, size_t chunkSize) {
    std::string reply;
    std::string chunk(chunkSize, '\0');
    DWORD got = 0;
    while (reply.size() < kReplyReadLimit &&
           InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunk.size()), &got) && got > 0)
        reply.append(chunk.data(), got);
    return reply;
}

void DiscardHttpReply(HINTERNET request, size_t chunkSize) {
    std::string chunk(chunkSize, '\0');
    DWORD got = 0;
    for (unsigned long total = 0;
         total < kReplyReadLimit && InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunkSize), &got) && got > 0;
         total += got) {
    }
}

}  // namespace

const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded\r\n";
static_assert(sizeof kFormContentType - 1 == kFormContentTypeLength);

HttpExchangeRequest FormPost(std::string agent, HttpTarget target, std::string body) {
    HttpExchangeRequest request;
    request.agent = std::move(agent);
    request.target = std::move(target);
    request.verb = "POST";
    request.version = "HTTP/1.0";
    request.flags = INTERNET_FLAG_RELOAD;
    request.headers = kFormContentType;
    request.headersLength = kFormContentTypeLength;
    request.body = std::move(body);
    return request;
}

HttpExchange ExchangeHttp(const HttpExchangeRequest& request) {
    HttpExchange exchange;
    const auto failed = [&exchange] {
        exchange.error = GetLastError();
        return exchange;
    };
    // wininet.dll is loaded from the system folder, when first needed.
    if (const Outcome loaded = LoadSystemDll(kWininetDll); !loaded) {
        exchange.error = loaded.Error();
        return exchange;
    }
    // Declared in opening order, so they close request, connection, session.
    UniqueInternetHandle session = OpenInternetSession(request.agent);
    if (!session) return failed();
    UniqueInternetHandle connection = ConnectHttp(session.get(), request.target.host, request.target.port);
    if (!connection) return failed();
    if (request.budget) BoundWaitsWithin(connection.get(), *request.budget);
    // A secure request keeps every certificate check of the platform.
    UniqueInternetHandle opened =
        OpenHttpRequest(connection.get(), request.verb, request.target.path, request.version,
                        request.flags | (request.target.secure ? INTERNET_FLAG_SECURE : 0));
    if (!opened) return failed();
    if (request.budget) BoundWaitsWithin(opened.get(), *request.budget);
    if (!SendHttpRequest(opened.get(), request.headers, request.headersLength, request.body)) return failed();
    exchange.answered = true;
    exchange.status = QueryHttpStatus(opened.get(), request.bufferSize);
    exchange.succeeded = request.succeeded && request.succeeded(exchange.status);
    if (request.reply == ReplyUse::Keep) {
        exchange.reply = ReadHttpReply(opened.get(), request.bufferSize);
    } else if (request.reply == ReplyUse::Discard || exchange.succeeded) {
        if (request.budget)
            DiscardHttpReplyWithin(opened.get(), request.bufferSize, *request.budget);
        else
            DiscardHttpReply(opened.get(), request.bufferSize);
    }
    return exchange;
}

Outcome ExpireCookie(const std::string& url, const std::string& name) {
    if (const Outcome loaded = LoadSystemDll(kWininetDll); !loaded) return loaded;
    return Outcome::FromBool(InternetSetCookieA(url.c_str(), name.c_str(), kCookieExpiry));
}
