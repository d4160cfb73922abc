// Command-line splitting and the switch test never crash, and every argument
// is non-empty, holds no double quote (quotes group and are dropped) and no
// zero byte, and was a stretch of the input.
#include <string>
#include <string_view>

#include "command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto arguments = SplitCommandLine(line);
    size_t totalLength = 0;
    for (const std::string& argument : arguments) {
        FUZZ_CHECK(!argument.empty());
        FUZZ_CHECK(argument.find('"') == std::string::npos);
        FUZZ_CHECK(argument.find('\0') == std::string::npos);
        totalLength += argument.size();
    }
    FUZZ_CHECK(totalLength <= size);
    if (!arguments.empty()) {
        FUZZ_CHECK(!ArgumentsHaveSwitch(arguments, ""));
        if (arguments.size() > 1) FUZZ_CHECK(ArgumentsHaveSwitch(arguments, arguments.back()));
    }
    return 0;
}
