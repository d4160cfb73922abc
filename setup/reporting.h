// Reports of the uninstall over HTTP: the statistics record, the UTC stamps, the
// form POST of the uninstall event and the GET of the event address. Best
// effort: nothing here shows anything, and a failure never stops the caller.
#pragma once
#include <windows.h>

#include <string>

#include "win32/handles.h"

// Every request gives up when the server does not take the connection within
// this time, or stops sending or receiving for longer than the other bound, so
// that a dead server never holds the uninstall for good.
constexpr unsigned long kConnectTimeoutMs = 15000;
constexpr unsigned long kTransferTimeoutMs = 20000;
// Replies are read (and thrown away) up to this many bytes: only the status
// counts, and a server that never stops sending must not hold the uninstall.
constexpr unsigned long kReplyReadLimit = 1024 * 1024;

// "0^ID^BarID^date^Agent OS^Language^Version^module key^ClientID~" from the
// values under the base key and its Stat subkey (HKEY_CURRENT_USER), read now.
std::string BuildStatRecord();
// The current UTC date: year, month, day ("20240305").
std::string UtcDateStamp();
// The current UTC time of day: hour, minute, second ("070409").
std::string UtcTimeStamp();

// The uninstall event: "userFile=" + BuildStatRecord() + "2^" + UtcTimeStamp() + "^1^_~~".
std::string BuildUninstallEvent();

// An HTTP/1.0 form POST of `body` to `host` on port 80 at `path`, agent "Post" +
// module key. Sends nothing when any of the three is empty. True on status 200
// or when no status could be read.
bool PostToHost(const std::string& body, const std::string& host, const std::string& path);

// A GET of `url` with the agent "Tormell", always plain HTTP (see
// SplitEventAddress). True on a status from 0 to 200.
bool RequestEventUrl(const std::string& url);

// ---- WinINet steps shared with the password delivery ----------------------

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
// The status code as the server sent it, read into `bufferSize` bytes: -1
// when it is not a whole number, 0 when it cannot be read.
int QueryHttpStatus(HINTERNET request, size_t bufferSize);
