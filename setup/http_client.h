// The one HTTP exchange that the reports and the password delivery describe,
// and the expiry of the toolbar's cookies. Every request gives up when the server does
// not take the connection within kConnectTimeoutMs, or stops sending or
// receiving for longer than kTransferTimeoutMs, so that a dead server never
// holds the program for good.
#pragma once
#include <windows.h>

#include <string>

#include "core/http_address.h"
#include "core/time_budget.h"
#include "win32/handles.h"
#include "win32/outcome.h"

constexpr unsigned long kConnectTimeoutMs = 15000;
constexpr unsigned long kTransferTimeoutMs = 20000;
// Replies are read up to this many bytes: a server that never stops sending
// must not hold the program.
constexpr unsigned long kReplyReadLimit = 1024 * 1024;

// "Content-Type: application/x-www-form-urlencoded\r\n" (49 characters).
extern const char kFormContentType[];
constexpr unsigned long kFormContentTypeLength = 49;

// What becomes of a reply's body.
enum class ReplyUse {
    Keep,              // read into HttpExchange::reply (up to kReplyReadLimit bytes)
    Discard,           // read and thrown away
    DiscardOnSuccess,  // read and thrown away when the status counts as success; else left unread
};

// One HTTP request, as the setup program makes them all.
struct HttpExchangeRequest {
    std::string agent;
    HttpTarget target;               // INTERNET_FLAG_SECURE is added when it is secure
    const char* verb = nullptr;      // null: GET
    const char* version = nullptr;   // null: the platform's
    DWORD flags = 0;
    const char* headers = nullptr;   // with headersLength characters
    DWORD headersLength = 0;
    std::string body;
    bool (*succeeded)(int status) = nullptr;  // the request's status rule (core/http_status.h)
    ReplyUse reply = ReplyUse::Discard;
    size_t bufferSize = 2048;        // for the status text and each read of the reply
    // When given, every wait (connect, send, each read of the reply) is bounded
    // by what is left of it, and the reply is read no longer than it lasts.
    // (Wine 8 honours the send and receive bounds, not the connect bound.)
    const TimeBudget* budget = nullptr;
};

// What came back: whether an answer came, its status as QueryHttpStatus reads
// it, whether that counts as success, the reply (ReplyUse::Keep), and the
// system's error of the step that failed (ERROR_SUCCESS when none did).
struct HttpExchange {
    bool answered = false;
    int status = 0;
    bool succeeded = false;
    std::string reply;
    unsigned long error = 0;
};

// A form POST (HTTP/1.0, reloaded, with kFormContentType) of `body` to
// `target`; the caller adds its status rule, what becomes of the reply and a budget.
HttpExchangeRequest FormPost(std::string agent, HttpTarget target, std::string body);

// Opens the session, connects, sends the request and reads the answer; every
// handle is closed again before it returns.
HttpExchange ExchangeHttp(const HttpExchangeRequest& request);

// Drops the cookie `name` of the site `url` from the browser's cookie store.
Outcome ExpireCookie(const std::string& url, const std::string& name);
