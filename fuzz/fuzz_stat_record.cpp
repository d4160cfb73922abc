// The statistics record from any registry values: it always starts "0^", ends
// "~", keeps the values unchanged in their places, and an empty client ID
// becomes "_".
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "stat_record.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::vector<std::string> parts(9);
    size_t index = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01 && index < 8)
            ++index;
        else
            parts[index] += static_cast<char>(data[i]);
    }
    StatFields fields{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7], parts[8]};
    const std::string record = ComposeStatRecord(fields);
    const std::string client = parts[8].empty() ? "_" : parts[8];
    const std::string expected = "0^" + parts[0] + "^" + parts[1] + "^" + parts[2] + "^" + parts[3] + " " +
                                 parts[4] + "^" + parts[5] + "^" + parts[6] + "^" + parts[7] + "^" + client + "~";
    FUZZ_CHECK(record == expected);
    return 0;
}
