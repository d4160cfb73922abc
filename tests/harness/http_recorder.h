// A local HTTP server for tests: listens on 127.0.0.1 (a free port), records
// every request it gets (request line, header lines, body) and answers as told:
// with a status and body, never, or by closing the connection. One thread;
// every wait and every buffer is bounded. Programs reach it by any host name
// through ProxyThrough, or directly as 127.0.0.1:Port().
#pragma once
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace harness {

struct HttpRequest {
    std::string requestLine;  // "POST http://host:80/path HTTP/1.0", without CR LF
    std::string headerLines;  // the lines after it, each ending in CR LF, without the blank line
    std::string body;         // exactly Content-Length bytes (as far as they came)
    // The value of the first header of that name (any case), without leading blanks; "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

enum class ReplyKind {
    Answer,              // status line, Content-Length, Connection: close, body
    NeverAnswer,         // reads the request, then keeps the connection open and silent
    CloseWithoutAnswer,  // reads the request, then closes the connection
    Garbage,             // answers with `body` as raw bytes, no status line, then closes
    EndlessBody,         // status, no length, then sends without end until the client goes (60 s at most)
    Trickle,             // the Answer's bytes, one every kTrickleIntervalMs (as long as the client stays, 120 s at most)
};

// Short enough that no receive bound of the client fires between two bytes.
constexpr DWORD kTrickleIntervalMs = 700;

struct HttpReply {
    ReplyKind kind = ReplyKind::Answer;
    int status = 200;
    std::string body;
};

class HttpRecorder {
public:
    HttpRecorder();  // throws std::runtime_error when it cannot listen
    ~HttpRecorder();
    HttpRecorder(const HttpRecorder&) = delete;
    HttpRecorder& operator=(const HttpRecorder&) = delete;

    unsigned short Port() const { return port_; }
    // How the following requests are answered.
    void SetReply(const HttpReply& reply);
    std::vector<HttpRequest> Requests() const;
    void ClearRequests();
    // Waits until `count` requests at least have been recorded; false after `timeoutMs`.
    bool WaitForRequests(size_t count, DWORD timeoutMs) const;

private:
    void Serve();
    void Handle(UINT_PTR client);

    UINT_PTR listener_;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<HttpRequest> requests_;
    std::vector<UINT_PTR> silentConnections_;
    HttpReply reply_;
    bool stopping_ = false;
    std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens (taken and given back at once).
unsigned short ClosedLocalPort();

// A port on 127.0.0.1 that never completes a connection, as behind a firewall
// that drops packets: it listens with no room for waiting connections and
// fills that room itself, so every further connection attempt hangs (the
// system resends it for about two minutes) and never fails.
class UnconnectablePort {
public:
    UnconnectablePort();  // throws std::runtime_error when it cannot listen
    ~UnconnectablePort();
    UnconnectablePort(const UnconnectablePort&) = delete;
    UnconnectablePort& operator=(const UnconnectablePort&) = delete;

    unsigned short Port() const { return port_; }

private:
    UINT_PTR listener_;
    std::vector<UINT_PTR> fillers_;
    unsigned short port_ = 0;
};

// Points the current user's proxy setting (Internet Settings ProxyEnable and
// ProxyServer) at 127.0.0.1:port, so that WinINet sessions opened with the
// preconfigured access type send every HTTP request there; port 0 turns the
// proxy off (direct connections). Restores the earlier values when it goes.
// (Wine 8 cannot tunnel HTTPS through a proxy: test secure requests directly.)
class ProxyThrough {
public:
    explicit ProxyThrough(unsigned short port);
    ~ProxyThrough();
    ProxyThrough(const ProxyThrough&) = delete;
    ProxyThrough& operator=(const ProxyThrough&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<RegValue>>> saved_;
};

}  // namespace harness
