// The FileList section of toolbar.ini as the system hands it over, whatever the
// file holds: folding a key never crashes, is idempotent, ignores the case of
// A..Z and surrounding blanks and tabs, and gives a piece of the key itself;
// the section's keys come out once each, sorted, and a key holds the text
// exactly when one of its lines does. The input is the text, a 0x01 byte, and
// the section's lines; without a 0x01 the text is "register", as the install asks.
#include <map>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "path_text.h"
#include "profile_section.h"

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

void CheckFold(std::string_view key) {
    const std::string folded = FoldProfileKey(key);
    FUZZ_CHECK(FoldProfileKey(folded) == folded);
    FUZZ_CHECK(FoldProfileKey(UpperAsciiLetters(key)) == folded);
    FUZZ_CHECK(FoldProfileKey(" \t" + std::string(key) + "\t ") == folded);
    if (folded.empty()) {
        // Only a key of blanks and tabs, or one with a byte of 128 or more, folds to nothing.
        bool onlyBlanks = true;
        bool high = false;
        for (char c : key) {
            onlyBlanks = onlyBlanks && IsBlankOrTab(c);
            high = high || static_cast<unsigned char>(c) >= 128;
        }
        FUZZ_CHECK(onlyBlanks || high);
        return;
    }
    FUZZ_CHECK(!IsBlankOrTab(folded.front()) && !IsBlankOrTab(folded.back()));
    FUZZ_CHECK(LowerAsciiLetters(key).find(folded) != std::string::npos);
    for (char c : folded) FUZZ_CHECK(static_cast<unsigned char>(c) < 128 && !(c >= 'A' && c <= 'Z'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\x01');
    const std::string_view text = split == std::string_view::npos ? "register" : input.substr(0, split);
    const std::string_view section = split == std::string_view::npos ? input : input.substr(split + 1);

    // An independent reading: every line "key=value" (ended by a zero byte or
    // by the end), grouped by folded key.
    std::map<std::string, bool> expected;
    std::string_view rest = section;
    while (!rest.empty()) {
        const size_t end = rest.find('\0');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        CheckFold(key);
        const std::string folded = FoldProfileKey(key);
        if (folded.empty()) continue;
        expected[folded] = expected[folded] || line.substr(equals + 1).find(text) != std::string_view::npos;
    }

    const auto keys = KeysWhoseLinesHold(section, text);
    FUZZ_CHECK(keys.size() == expected.size());
    auto wanted = expected.begin();
    for (const ProfileKeyLines& entry : keys) {
        FUZZ_CHECK(entry.foldedKey == wanted->first && entry.holdText == wanted->second);
        FUZZ_CHECK(FindProfileKey(keys, entry.foldedKey) == &entry);
        FUZZ_CHECK(FindProfileKey(keys, "\t" + UpperAsciiLetters(entry.foldedKey) + " ") == &entry);
        ++wanted;
    }
    // The whole input taken as one key is found exactly when it names a key of the lines.
    CheckFold(input);
    const std::string folded = FoldProfileKey(input);
    const ProfileKeyLines* found = FindProfileKey(keys, input);
    FUZZ_CHECK((found != nullptr) == (!folded.empty() && expected.count(folded) == 1));
    return 0;
}
