// The WinINet steps that the reports and the password delivery share, and the
// expiry of the toolbar's cookies. Every request gives up when the server does
// not take the connection within kConnectTimeoutMs, or stops sending or
// receiving for longer than kTransferTimeoutMs, so that a dead server never
// holds the program for good.
#pragma once
#include <windows.h>

#include <string>

#include "core/time_budget.h"
#include "win32/handles.h"

constexpr unsigned long kConnectTimeoutMs = 15000;
constexpr unsigned long kTransferTimeoutMs = 20000;
// Replies are read up to this many bytes: a server that never stops sending
// must not hold the program.
constexpr unsigned long kReplyReadLimit = 1024 * 1024;

// "Content-Type: application/x-www-form-urlencoded\r\n" (49 characters).
extern const char kFormContentType[];
constexpr unsigned long kFormContentTypeLength = 49;

// A session with the system's proxy settings, its waits bounded as above.
UniqueInternetHandle OpenInternetSession(const std::string& agent);
// An HTTP connection to host and port (the port handed over as 16 bits).
UniqueInternetHandle ConnectHttp(HINTERNET session, const std::string& host, int port);
// A request of the connection with the waits bounded; `verb` and `version` may be null.
UniqueInternetHandle OpenHttpRequest(HINTERNET connection, const char* verb, const std::string& path,
                                     const char* version, DWORD flags);
// Sends the request; false when that fails or no answer came at all.
bool SendHttpRequest(HINTERNET request, const char* headers, DWORD headersLength, const std::string& body);

// Bounds every wait of a request made through `handle` (connection or
// request) by what is left of `budget` when that is less than the bounds
// above. Set on the connection and, right before the send, on the request:
// what the system honours. (Wine 8 honours the send and receive bounds so
// set, not the connect bound, and keeps the receive bound of the send for
// the reads of the reply.)
void BoundWaitsWithin(HINTERNET handle, const TimeBudget& budget);
// Reads the reply as DiscardHttpReply does and throws it away, each read
// bounded by what is left of `budget`; stops once the budget is spent.
void DiscardHttpReplyWithin(HINTERNET request, size_t chunkSize, const TimeBudget& budget);
// The status code as the server sent it, read into `bufferSize` bytes: -1
// when it is not a whole number, 0 when it cannot be read.
int QueryHttpStatus(HINTERNET request, size_t bufferSize);
// The reply body in chunks of `chunkSize`, up to kReplyReadLimit bytes.
std::string ReadHttpReply(HINTERNET request, size_t chunkSize);
// Reads the reply the same way and throws it away.
void DiscardHttpReply(HINTERNET request, size_t chunkSize);

// Drops the cookie `name` of the site `url` from the browser's cookie store;
// false when the store refused.
bool ExpireCookie(const std::string& url, const std::string& name);
