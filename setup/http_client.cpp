#include "http_client.h"

#include <wininet.h>

#include <atomic>
#include <cstring>

#include "core/http_status.h"
#include "system_dlls.h"

namespace {

// Asked of every request: the answer is not written into the web cache, and
// no cache between here and the server answers in the server's place.
constexpr DWORD kNoCacheFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

const char kCookieExpiry[] = "; expires = Wed, 01-Jan-1999 00:00:00 GMT; Path = /";

// Replies are read up to this many bytes: a server that never stops sending
// must not hold the program.
constexpr unsigned long kReplyReadLimit = 1024 * 1024;

// The form header with its line end: 49 characters, sent with its length.
const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr unsigned long kFormContentTypeLength = 49;
static_assert(sizeof kFormContentType - 1 == kFormContentTypeLength);

// Bounds every wait of a request made through `handle` (session, connection or
// request; set on each, since not every WinINet passes them down) by
// kConnectTimeoutMs and kTransferTimeoutMs, or by what is left of `budget`
// when that is less. Without them Wine waits for a silent server for good.
void BoundWaits(HINTERNET handle, const TimeBudget& budget) {
    const ULONGLONG now = GetTickCount64();
    DWORD connect = WaitWithin(budget, now, kConnectTimeoutMs);
    DWORD transfer = WaitWithin(budget, now, kTransferTimeoutMs);
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &transfer, sizeof transfer);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &transfer, sizeof transfer);
}

UniqueInternetHandle OpenInternetSession(const std::string& agent, const TimeBudget& budget) {
    UniqueInternetHandle session(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session) BoundWaits(session.get(), budget);
    return session;
}

UniqueInternetHandle ConnectHttp(HINTERNET session, const std::string& host, int port, const TimeBudget& budget) {
    UniqueInternetHandle connection(InternetConnectA(session, host.c_str(), static_cast<INTERNET_PORT>(port),
                                                     nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (connection) BoundWaits(connection.get(), budget);
    return connection;
}

// The request's waits are bounded right before the send: what the system honours.
UniqueInternetHandle OpenHttpRequest(HINTERNET connection, const HttpExchangeRequest& request, DWORD flags) {
    UniqueInternetHandle opened(HttpOpenRequestA(connection, request.verb, request.target.path.c_str(),
                                                 request.version, nullptr, nullptr, flags, 0));
    if (opened) BoundWaits(opened.get(), *request.budget);
    return opened;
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

}  // namespace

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

namespace {

// One exchange as the waiting job and the thread that runs it share it. Each
// holds a reference and the last to let go frees it, so a thread given up on
// never touches freed memory.
struct SharedExchange {
    std::atomic<int> references{2};
    HttpExchangeRequest request;  // its budget points at `deadline`
    TimeBudget deadline;
    HttpExchange exchange;        // the job reads it once the thread has ended
    // Set by the thread once exchange.answered, .status and .succeeded hold
    // their last values, which the job may read from then on.
    std::atomic<bool> statusKnown{false};
    std::atomic<bool> givenUp{false};
    // Session, connection and request. Each is closed exactly once: by
    // whichever of the two takes it out of its place first.
    std::atomic<HINTERNET> handles[3] = {};
};

enum HandleSlot { kSessionSlot, kConnectionSlot, kRequestSlot };

void LetGo(SharedExchange* shared) {
    if (shared->references.fetch_sub(1) == 1) delete shared;
}

// Closes the handles still in their places: request, connection, session.
void CloseKeptHandles(SharedExchange& shared) {
    for (int slot = kRequestSlot; slot >= kSessionSlot; --slot)
        if (HINTERNET handle = shared.handles[slot].exchange(nullptr)) InternetCloseHandle(handle);
}

// Puts a handle just opened in its place; when the job has given the exchange
// up meanwhile, closes it (whichever of the two sees the other's step closes
// it) and answers null (the job no longer reads what the exchange did).
HINTERNET KeepHandle(SharedExchange& shared, HandleSlot slot, HINTERNET handle) {
    shared.handles[slot].store(handle);
    if (!shared.givenUp.load()) return handle;
    CloseKeptHandles(shared);
    return nullptr;
}

// The exchange itself, on its own thread. Once the job has given it up, every
// call meets closed handles and fails at once, and a handle still to be opened
// is closed at once (KeepHandle).
void RunExchange(SharedExchange& shared) {
    const HttpExchangeRequest& request = shared.request;
    HttpExchange& exchange = shared.exchange;
    const auto failed = [&exchange] { exchange.outcome = Outcome::LastError(); };
    const TimeBudget& budget = *request.budget;
    HINTERNET session = KeepHandle(shared, kSessionSlot, OpenInternetSession(request.agent, budget).release());
    if (!session) return failed();
    HINTERNET connection = KeepHandle(
        shared, kConnectionSlot, ConnectHttp(session, request.target.host, request.target.port, budget).release());
    if (!connection) return failed();
    // A secure request keeps every certificate check of the platform. No
    // answer is kept in the user's web cache: nothing of the toolbar's
    // reports stays there after the uninstall.
    const DWORD flags = request.flags | kNoCacheFlags | (request.target.secure ? INTERNET_FLAG_SECURE : 0);
    HINTERNET opened = KeepHandle(shared, kRequestSlot, OpenHttpRequest(connection, request, flags).release());
    if (!opened) return failed();
    if (!SendHttpRequest(opened, request.headers, request.headersLength, request.body)) return failed();
    exchange.answered = true;
    exchange.status = QueryHttpStatus(opened, request.bufferSize);
    exchange.succeeded = request.succeeded && request.succeeded(exchange.status);
    shared.statusKnown.store(true, std::memory_order_release);
    if (request.reply == ReplyUse::Discard || exchange.succeeded)
        DiscardHttpReplyWithin(opened, request.bufferSize, budget);
}

DWORD WINAPI ExchangeThread(void* parameter) {
    auto* shared = static_cast<SharedExchange*>(parameter);
    RunExchange(*shared);
    CloseKeptHandles(*shared);
    LetGo(shared);
    return 0;
}

// The thread of the last exchange given up, until it is seen to have ended.
// Only the thread that runs the jobs starts exchanges, so only it touches this.
UniqueKernelHandle lingeringExchange;

// Whether the thread of an exchange given up earlier has ended by `deadline`.
bool EarlierExchangeEnded(const TimeBudget& deadline) {
    if (!lingeringExchange) return true;
    if (WaitForSingleObject(lingeringExchange.get(), MillisecondsLeft(deadline, GetTickCount64())) != WAIT_OBJECT_0)
        return false;
    lingeringExchange.reset();
    return true;
}

HttpExchange GivenUp(HttpExchange exchange, unsigned long error) {
    exchange.givenUp = true;
    exchange.outcome = Outcome::Failure(error);
    return exchange;
}

// An exchange that was never made, and why.
HttpExchange NotMade(Outcome outcome, std::string_view refusal = {}) {
    HttpExchange exchange;
    exchange.outcome = outcome;
    exchange.refusal = refusal;
    return exchange;
}

// The deadline came before the thread ended: closing the handles ends the
// calls that wait on them, and an answer that had come counts with its status.
HttpExchange GiveUp(SharedExchange* shared, UniqueKernelHandle thread) {
    shared->givenUp.store(true);
    CloseKeptHandles(*shared);
    HttpExchange exchange;
    if (shared->statusKnown.load(std::memory_order_acquire)) {
        exchange.answered = shared->exchange.answered;
        exchange.status = shared->exchange.status;
        exchange.succeeded = shared->exchange.succeeded;
    }
    LetGo(shared);
    lingeringExchange = std::move(thread);
    return GivenUp(std::move(exchange), ERROR_TIMEOUT);
}

}  // namespace

HttpExchange ExchangeHttp(const HttpExchangeRequest& request) {
    // A port the platform's 16 bits cannot hold, or a control character in
    // the address, would send the request elsewhere or change it.
    if (const std::string_view refusal = TargetRefusal(request.target); !refusal.empty())
        return NotMade(Outcome::Failure(ERROR_INTERNET_INVALID_URL), refusal);
    // wininet.dll is loaded from the system folder, when first needed.
    if (const Outcome loaded = LoadSystemDll(kWininetDll); !loaded) return NotMade(loaded);
    const TimeBudget deadline =
        request.budget ? *request.budget : BudgetFrom(GetTickCount64(), kExchangeLimitMs);
    if (!EarlierExchangeEnded(deadline)) return GivenUp({}, ERROR_BUSY);

    auto* shared = new SharedExchange;
    shared->request = request;
    shared->deadline = deadline;
    shared->request.budget = &shared->deadline;
    UniqueKernelHandle thread(CreateThread(nullptr, 0, ExchangeThread, shared, 0, nullptr));
    if (!thread) {
        const Outcome started = Outcome::LastError();
        delete shared;
        return NotMade(started);
    }
    if (WaitForSingleObject(thread.get(), MillisecondsLeft(deadline, GetTickCount64())) == WAIT_OBJECT_0) {
        HttpExchange exchange = std::move(shared->exchange);
        LetGo(shared);
        return exchange;
    }
    return GiveUp(shared, std::move(thread));
}

Outcome ExpireCookie(const std::string& url, const std::string& name) {
    if (const Outcome loaded = LoadSystemDll(kWininetDll); !loaded) return loaded;
    return Outcome::FromBool(InternetSetCookieA(url.c_str(), name.c_str(), kCookieExpiry));
}
