// Splitting of the addresses the setup program sends requests to, and the
// body of the password delivery.
// Pure: no Windows header. Every request is plain HTTP unless `secure` is set.
#pragma once
#include <string>
#include <string_view>

struct HttpTarget {
    std::string host;
    int port = 80;  // as read; the caller hands it to the platform as a 16-bit port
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


// "EmailAddress=" + address + "&Password=" + password, nothing percent-encoded:
// that is what the password server reads.
std::string ComposePasswordDeliveryBody(const std::string& address, const std::string& password);
