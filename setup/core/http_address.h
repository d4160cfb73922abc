// Splitting of the addresses the setup program sends requests to, and the
// body of the password delivery.
// Pure: no Windows header. Every request is plain HTTP unless `secure` is set.
#pragma once
#include <string>
#include <string_view>

struct HttpTarget {
    std::string host;
    int port = 80;  // as read; TargetRefusal refuses one the platform's 16 bits cannot hold
    std::string path;
    bool secure = false;
};

// Whole decimal integer: an optional sign and one or more digits, nothing
// else, within the range of a 32-bit int; `fallback` otherwise.
int ParseWholeDecimal(std::string_view text, int fallback);


// An event address ("scheme://host[:port]/path"). The scheme is not looked at:
// never secure, port 80 unless the address names one (80 as well when the port
// text is not a number). Without "//" the host and path are read from the start
// of the address; without a "/" after the host the path is "/".
HttpTarget SplitEventAddress(std::string_view address);

// A form URL of the password delivery. Secure only when it begins with
// "https://" exactly; the default port is 443 when the trimmed, lower-cased URL
// begins with "https://", else 80; a port text that is not a number gives 80.
// The path keeps a query string; without a "/" after the host it is empty.
HttpTarget SplitFormUrl(std::string_view url);


// Why no request may go to `target`, or "" when one may: a port outside 0 to
// 65535 (the platform takes 16 bits: a larger one would reach another port),
// or a control character (below 32, or 127) in the host or the path, which
// would end the request's line or add a header line of its own.
std::string_view TargetRefusal(const HttpTarget& target);

// "EmailAddress=" + address + "&Password=" + password, nothing percent-encoded:
// that is what the password server reads.
std::string ComposePasswordDeliveryBody(const std::string& address, const std::string& password);
