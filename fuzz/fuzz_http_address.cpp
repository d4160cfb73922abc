// Event addresses and form URLs from the registry or a setting: splitting never
// crashes, the host holds no "/", a path is empty or begins with "/", and the
// port is what at most nine characters of port text can say.
#include <string_view>

#include "fuzz_check.h"
#include "http_address.h"
#include "http_status.h"

static void CheckTarget(const HttpTarget& target) {
    FUZZ_CHECK(target.host.find('/') == std::string::npos);
    FUZZ_CHECK(target.path.empty() || target.path[0] == '/');
    FUZZ_CHECK(target.port >= -99999999 && target.port <= 999999999);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view address(reinterpret_cast<const char*>(data), size);
    const HttpTarget event = SplitEventAddress(address);
    CheckTarget(event);
    FUZZ_CHECK(!event.secure);
    const HttpTarget form = SplitFormUrl(address);
    CheckTarget(form);
    FUZZ_CHECK(form.secure == (address.substr(0, 8) == "https://"));
    (void)ParseStatusText(address);
    (void)ParseWholeDecimal(address, 80);
    return 0;
}
