// toolbar.ini as the package checker reads it: any bytes give sections whose
// lines count up in file order; every listed key is found again by its name,
// at its own line or at an earlier one of the same folded name; a value reads
// as at most 2047 characters (4 bytes each at most).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "profile_section.h"
#include "profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProfileText text = ReadProfileText(bytes);
    int last = 0;
    for (const ProfileSectionText& section : text.sections) {
        FUZZ_CHECK(section.number > last);
        last = section.number;
        for (const ProfileLine& line : section.lines) {
            FUZZ_CHECK(line.number > last);
            last = line.number;
        }
        for (const ProfileLine* line : ListProfileKeys(text, section.name)) {
            const ProfileLine* found = FindProfileLine(text, section.name, line->key);
            if (FoldProfileKey(line->key).empty()) continue;
            FUZZ_CHECK(found && found->number <= line->number);
            const std::optional<std::string> value = ReadProfileValue(text, section.name, line->key);
            FUZZ_CHECK(value && value->size() <= 4 * kProfileValueCharacters);
        }
    }
    return 0;
}
