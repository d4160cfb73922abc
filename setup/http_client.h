// The one HTTP exchange that the reports and the password delivery describe,
// and the expiry of the toolbar's cookies. No exchange writes the user's web
// cache (INTERNET_FLAG_NO_CACHE_WRITE, INTERNET_FLAG_PRAGMA_NOCACHE). Every request asks the system to
// give up when the server does not take the connection within
// kConnectTimeoutMs, or stops sending or receiving for longer than
// kTransferTimeoutMs; and every exchange ends by a hard deadline whatever the
// network does (see ExchangeHttp), for WinINet does not always keep those
// bounds (Wine keeps neither the connect bound nor one on a server that
// trickles its reply a byte at a time).
#pragma once
#include <windows.h>

#include <string>

#include "core/http_address.h"
#include "core/time_budget.h"
#include "win32/handles.h"
#include "win32/outcome.h"

constexpr unsigned long kConnectTimeoutMs = 15000;
constexpr unsigned long kTransferTimeoutMs = 20000;
// The deadline of an exchange that is given no budget of its own.
constexpr unsigned long kExchangeLimitMs = kConnectTimeoutMs + kTransferTimeoutMs;


// What becomes of a reply's body, read up to 1 MB at most (a server that
// never stops sending must not hold the program).
enum class ReplyUse {
    Discard,           // read and thrown away
    DiscardOnSuccess,  // read and thrown away when the status counts as success; else left unread
};

// One HTTP request, as the setup program makes them all.
struct HttpExchangeRequest {
    std::string agent;
    HttpTarget target;               // INTERNET_FLAG_SECURE is added when it is secure
    const char* verb = nullptr;      // null: GET
    const char* version = nullptr;   // null: the platform's
    DWORD flags = 0;                 // the no-cache flags are added to every request
    const char* headers = nullptr;   // with headersLength characters
    DWORD headersLength = 0;
    std::string body;
    bool (*succeeded)(int status) = nullptr;  // the request's status rule (core/http_status.h)
    ReplyUse reply = ReplyUse::Discard;
    size_t bufferSize = 2048;        // for the status text and each read of the reply
    // The exchange's deadline; without one it is kExchangeLimitMs from its
    // start. Every wait (connect, send, each read of the reply) is bounded by
    // what is left of it, and the exchange is given up when it is spent.
    const TimeBudget* budget = nullptr;
};

// What came back: whether an answer came, its status as QueryHttpStatus reads
// it, whether that counts as success, and how the system's calls went: the
// failure of the step that failed (success when none did). `givenUp`: the
// deadline came first (ERROR_TIMEOUT), and an answer that had come by then
// counts with its status; or, ERROR_BUSY, an exchange given up earlier still
// held the network at it, and nothing was sent. `refusal`: why the request was
// not made at all (TargetRefusal), with ERROR_INTERNET_INVALID_URL.
struct HttpExchange {
    bool answered = false;
    int status = 0;
    bool succeeded = false;
    Outcome outcome;
    bool givenUp = false;
    std::string_view refusal;
};

// A form POST (HTTP/1.0, reloaded, with the header "Content-Type:
// application/x-www-form-urlencoded") of `body` to
// `target`; the caller adds its status rule, what becomes of the reply and a budget.
HttpExchangeRequest FormPost(std::string agent, HttpTarget target, std::string body);

// Refuses a target that TargetRefusal refuses, asking the system nothing.
// Otherwise opens the session, connects, sends the request and reads the answer, on a
// thread of its own that the caller waits for until the deadline at most.
// There it gives the exchange up: it closes the exchange's handles, which ends
// what WinINet still waits for where the system allows it (WinINet documents
// it; Wine 8 lets a pending connect or a trickling answer go on), and returns;
// the thread ends on its own once the system lets go. Every handle is closed
// before it returns or, given up, by then. An exchange waits for the thread of
// one given up before it, within its own deadline (it is not attempted when
// that thread outlasts it): a handle number that thread still holds must not
// name a handle of the new exchange.
HttpExchange ExchangeHttp(const HttpExchangeRequest& request);

// Drops the cookie `name` of the site `url` from the browser's cookie store.
Outcome ExpireCookie(const std::string& url, const std::string& name);
