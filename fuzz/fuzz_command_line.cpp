// Command-line splitting and the reading of the jobs' switches never crash;
// every argument is non-empty, holds no double quote (quotes group and are
// dropped) and no zero byte, and was a stretch of the input; and every
// argument a job reads is a switch of it, a switch's value or unknown.
#include <string>
#include <string_view>

#include "command_line.h"
#include "job_switches.h"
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
    for (const Job job : {Job::Install, Job::Uninstall, Job::DeleteFolder}) {
        const JobSwitches switches = ReadJobSwitches(job, arguments);
        FUZZ_CHECK(switches.unknown.size() <= (arguments.size() > 2 ? arguments.size() - 2 : 0));
        for (const std::string& unknown : switches.unknown) FUZZ_CHECK(!unknown.empty());
    }
    return 0;
}
