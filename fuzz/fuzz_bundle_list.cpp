// Bundle lists and their command templates, as data from a file: parsing and
// formatting never crash, a formatted command is exactly the template with each
// "%s" replaced by the module path and each "%%" by "%", and a template with any
// other directive or more than five "%s" gives no command at all.
#include <optional>
#include <string>
#include <string_view>

#include "bundle_list.h"
#include "fuzz_check.h"

namespace {

// An independent reading of the template rules.
std::optional<std::string> Expected(std::string_view pattern, std::string_view path) {
    std::string out;
    int substitutions = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 >= pattern.size()) return std::nullopt;
        char directive = pattern[++i];
        if (directive == '%') {
            out += '%';
        } else if (directive == 's') {
            if (++substitutions > 5) return std::nullopt;
            out += path;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const BundleLine& line : ParseBundleList(text)) {
        FUZZ_CHECK(line.moduleFileName.find_first_of("\\:") == std::string::npos);
        FUZZ_CHECK(line.commandTemplate.find_first_of("\r\n") == std::string::npos);
    }
    // The same bytes as one template, with a path that itself holds a "%s".
    const std::string_view path = "C:\\Program Files\\Bar\\Cache\\m%s.dll";
    FUZZ_CHECK(FormatBundleCommand(text, path) == Expected(text, path));
    return 0;
}
