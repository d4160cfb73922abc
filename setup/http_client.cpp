#include "http_client.h"

#include <wininet.h>

#include <cstring>

#include "core/http_address.h"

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

}  // namespace

const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded\r\n";
static_assert(sizeof kFormContentType - 1 == kFormContentTypeLength);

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

void BoundWaitsWithin(HINTERNET handle, const TimeBudget& budget) {
    const ULONGLONG now = GetTickCount64();
    DWORD connect = WaitWithin(budget, now, kConnectTimeoutMs);
    DWORD transfer = WaitWithin(budget, now, kTransferTimeoutMs);
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &transfer, sizeof transfer);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &transfer, sizeof transfer);
}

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

int QueryHttpStatus(HINTERNET request, size_t bufferSize) {
    std::string text(bufferSize, '\0');
    DWORD length = static_cast<DWORD>(bufferSize);
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, text.data(), &length, nullptr)) return 0;
    text.resize(strnlen(text.data(), length < bufferSize ? length : bufferSize));
    return ParseStatusText(text);
}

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

bool ExpireCookie(const std::string& url, const std::string& name) {
    return InternetSetCookieA(url.c_str(), name.c_str(), kCookieExpiry) != FALSE;
}
