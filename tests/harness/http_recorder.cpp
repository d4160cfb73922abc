// Winsock first: it must come before windows.h.
#include <winsock2.h>

#include "http_recorder.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace harness {

namespace {

// Tested before each recv, so a head can pass the limit by up to one 4096-byte buffer.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 1024 * 1024;
// Requests beyond this are still answered but no longer stored, so WaitForRequests with a larger
// count can only time out.
constexpr size_t kMaxRecorded = 1000;
// When the list is full, Handle closes a NeverAnswer connection instead of keeping it.
constexpr size_t kMaxSilentConnections = 64;
// Bounds each recv, not the whole request: a client that keeps sending small pieces starts the
// time anew with each one.
constexpr DWORD kClientReadTimeoutMs = 5000;

const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Winsock counts its startups, so each function that holds one of these as a local static adds its
// own. The static is built at first use and destroyed at program exit; if the constructor throws,
// the next call tries again.
struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    }
    ~WinsockUser() { WSACleanup(); }
};

// Binding to port 0 lets the system choose a free port, which getsockname then reads back. `port`
// is set only on success, and the caller owns the returned socket.
SOCKET ListenOnLoopback(unsigned short& port, int backlog = 16) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, backlog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

std::string Lower(std::string text) {
    // Letters are mapped by hand so that the result does not depend on the locale; bytes outside
    // A-Z stay as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Reads one request: the head up to the blank line, then Content-Length bytes.
// Gives up (keeping what came) when the client goes quiet or sends too much.
HttpRequest ReadRequest(SOCKET client) {
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos && data.size() < kMaxHeaderBytes) {
        int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        data.append(buffer, got);
        if (data[0] < 'A' || data[0] > 'Z') break;  // not HTTP (a TLS handshake, say): no head will come
    }
    HttpRequest request;
    // For "GET / HTTP/1.0", CR LF, "Host: a" and a blank line, headEnd is 23 and lineEnd is 14.
    // The request line is then the first 14 characters, the header text is "Host: a" with CR LF,
    // and the body starts at 27. Without a blank line, all that came counts as head.
    const std::string head = data.substr(0, headEnd == std::string::npos ? data.size() : headEnd);
    const size_t lineEnd = head.find("\r\n");
    request.requestLine = head.substr(0, lineEnd);
    // The last header's own CR LF was cut off as part of the blank-line match, so it is added back
    // to keep each header line terminated.
    if (lineEnd != std::string::npos) request.headerLines = head.substr(lineEnd + 2) + "\r\n";
    if (headEnd == std::string::npos) return request;

    // The recv that completed the head may have brought the start of the body too, so those bytes
    // must be kept before reading on.
    request.body = data.substr(headEnd + 4);
    size_t expected = 0;
    try {
        // A missing or non-numeric Content-Length makes stoul throw, as does one too large for it.
        // All these cases mean that no further body is awaited.
        expected = std::min<size_t>(std::stoul(request.Header("Content-Length")), kMaxBodyBytes);
    } catch (const std::exception&) {
        expected = 0;
    }
    while (request.body.size() < expected) {
        int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.body.append(buffer, got);
    }
    return request;
}

// Status line, Content-Length, Connection: close, body.
std::string AnswerBytes(const HttpReply& reply) {
    return "HTTP/1.0 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply.body.size()) +
           "\r\nConnection: close\r\n\r\n" + reply.body;
}

void SendAll(SOCKET client, const std::string& data) {
    size_t sent = 0;
    // send may take fewer bytes than offered, so the rest is offered again. An error ends the loop
    // quietly, because a client may leave before it has the full answer.
    while (sent < data.size()) {
        int n = send(client, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0) return;
        sent += n;
    }
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
    // The colon belongs to the compared prefix, so asking for "Content" does not match
    // "Content-Length: 5".
    const std::string wanted = Lower(name) + ":";
    for (size_t pos = 0; pos < headerLines.size();) {
        size_t end = headerLines.find("\r\n", pos);
        if (end == std::string::npos) end = headerLines.size();
        const std::string line = headerLines.substr(pos, end - pos);
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            size_t value = line.find_first_not_of(" \t", wanted.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        // Steps over the CR LF. After a last line without one, this lands beyond the end and stops
        // the loop.
        pos = end + 2;
    }
    return {};
}

bool HttpRequest::HasHeader(const std::string& name) const {
    // A leading CR LF on both the name and the searched text ties the match to the start of a
    // line, the first included: "Host" is not found in "X-Host: a".
    const std::string wanted = "\r\n" + Lower(name) + ":";
    return Lower("\r\n" + headerLines).find(wanted) != std::string::npos;
}

HttpRecorder::HttpRecorder() {
    static WinsockUser winsock;
    listener_ = ListenOnLoopback(port_);
    // Started last, since Serve uses listener_ and the other members at once. If listening fails,
    // the exception leaves before a thread exists.
    thread_ = std::thread([this] { Serve(); });
}

HttpRecorder::~HttpRecorder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Must come before the sockets are closed, as the thread still uses them. Afterwards no lock
    // is needed. The join can wait for a connection in progress, for example up to 5 seconds on a
    // quiet client.
    thread_.join();
    closesocket(listener_);
    for (UINT_PTR silent : silentConnections_) closesocket(silent);
}

// Handle copies the reply after it has read the request, so a change made while a request is still
// arriving already applies to it.
void HttpRecorder::SetReply(const HttpReply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
}

std::vector<HttpRequest> HttpRecorder::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void HttpRecorder::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// Counts what is stored now, so requests dropped by ClearRequests no longer count. Returns at once
// when enough are there.
bool HttpRecorder::WaitForRequests(size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return recorded_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

// Connections are handled one after another on this thread; while one is being served, later ones
// wait in the listener's queue.
void HttpRecorder::Serve() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        // Waking every 50 ms lets the loop notice stopping_ without any connection arriving.
        // Winsock ignores select's first argument.
        timeval wait{0, 50 * 1000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client != INVALID_SOCKET) Handle(client);
    }
}

// Takes ownership of the socket: it is closed at the end or handed to silentConnections_. Each
// accepted connection is recorded while there is room, even one that sent nothing, which gives an
// empty request.
void HttpRecorder::Handle(UINT_PTR client) {
    DWORD readTimeout = kClientReadTimeoutMs;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&readTimeout), sizeof readTimeout);
    HttpRequest request = ReadRequest(client);
    HttpReply reply;
    {
        // The request is stored and the reply copied under one lock, which is released before any
        // sending so that tests can go on calling the recorder.
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() < kMaxRecorded) requests_.push_back(std::move(request));
        reply = reply_;
    }
    // Comes before the answer, so a waiting test wakes even when the reply is slow or never sent.
    recorded_.notify_all();

    if (reply.kind == ReplyKind::NeverAnswer) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (silentConnections_.size() < kMaxSilentConnections) {
            // The destructor closes this socket; returning here skips the closesocket below.
            silentConnections_.push_back(client);
            return;
        }
    } else if (reply.kind == ReplyKind::Answer) {
        SendAll(client, AnswerBytes(reply));
        shutdown(client, SD_SEND);
    } else if (reply.kind == ReplyKind::Trickle) {
        const std::string answer = AnswerBytes(reply);
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
        // 0xFFFFFF00 to 0x100 gives 512 ms.
        const DWORD start = GetTickCount();
        // An answer with the body "ok" has 85 bytes and takes about 60 seconds. In 120 seconds
        // about 171 bytes go out, so longer answers are cut off.
        for (size_t sent = 0; sent < answer.size() && GetTickCount() - start < 120000; ++sent) {
            if (send(client, answer.data() + sent, 1, 0) != 1) break;
            Sleep(kTrickleIntervalMs);
            // Locked only for this check, after the sleep, so stopping waits about one interval.
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
    } else if (reply.kind == ReplyKind::Garbage) {
        SendAll(client, reply.body);
        shutdown(client, SD_SEND);
    } else if (reply.kind == ReplyKind::EndlessBody) {
        // Without a Content-Length, the client can tell the end of the body only by the connection
        // closing.
        const std::string head = "HTTP/1.0 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) +
                                 "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        const std::string chunk(65536, 'z');
        const DWORD start = GetTickCount();
        bool open = send(client, head.data(), static_cast<int>(head.size()), 0) > 0;
        while (open && GetTickCount() - start < 60000) {
            open = send(client, chunk.data(), static_cast<int>(chunk.size()), 0) > 0;
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
    }
    // CloseWithoutAnswer reaches this with nothing sent, as does NeverAnswer when the silent list
    // is full.
    closesocket(client);
}

unsigned short ClosedLocalPort() {
    static WinsockUser winsock;
    unsigned short port = 0;
    closesocket(ListenOnLoopback(port));
    return port;
}

UnconnectablePort::UnconnectablePort() {
    static WinsockUser winsock;
    listener_ = ListenOnLoopback(port_, 0);
    // Connections that are never accepted fill the listener's queue; they
    // are made without waiting, and each waits no longer than it needs to.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    for (int k = 0; k < 4; ++k) {
        SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (filler == INVALID_SOCKET) break;
        // Non-blocking, so connect returns at once even when the queue is full and the attempt
        // stays pending; its result is therefore not checked.
        u_long nonBlocking = 1;
        ioctlsocket(filler, FIONBIO, &nonBlocking);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Kept open until the destructor, because closing them would give up the places they hold.
        fillers_.push_back(filler);
        Sleep(50);
    }
}

UnconnectablePort::~UnconnectablePort() {
    for (UINT_PTR filler : fillers_) closesocket(filler);
    closesocket(listener_);
}

ProxyThrough::ProxyThrough(unsigned short port) {
    // All three values are read before the first write; an absent one is saved as empty, which
    // makes the destructor delete it.
    for (const char* name : {"ProxyEnable", "ProxyServer", "ProxyOverride"})
        saved_.emplace_back(name, GetRegValue(HKEY_CURRENT_USER, kInternetSettings, name));
    SetRegDword(HKEY_CURRENT_USER, kInternetSettings, "ProxyEnable", port != 0);
    if (port != 0)
        SetRegString(HKEY_CURRENT_USER, kInternetSettings, "ProxyServer", "127.0.0.1:" + std::to_string(port));
    // ProxyOverride lists hosts that bypass the proxy. Left in place, it could let requests go
    // past the recorder.
    DeleteRegValue(HKEY_CURRENT_USER, kInternetSettings, "ProxyOverride");
}

ProxyThrough::~ProxyThrough() {
    for (const auto& [name, value] : saved_) {
        if (value)
            SetRegValue(HKEY_CURRENT_USER, kInternetSettings, name, value->type, value->data);
        else
            DeleteRegValue(HKEY_CURRENT_USER, kInternetSettings, name);
    }
}

}  // namespace harness
