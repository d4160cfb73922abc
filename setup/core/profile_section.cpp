/*
 * Turns the lines of a section into a table sorted by folded key, which is then searched by
 * halving. KeysWhoseLinesHold has to build the table before FindProfileKey can search it, and both
 * fold through FoldProfileKey, so the order and the lookup agree.
 */
#include "profile_section.h"

#include <algorithm>

std::string FoldProfileKey(std::string_view key) {
    const size_t first = key.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = key.find_last_not_of(" \t");
    std::string folded(key.substr(first, last - first + 1));
    for (char& c : folded) {
        // One such byte gives up the whole key: its lines are left out of the table, and a lookup
        // of it returns null.
        if (static_cast<unsigned char>(c) >= 128) return {};
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::vector<ProfileKeyLines> KeysWhoseLinesHold(std::string_view sectionLines, std::string_view text) {
    std::vector<ProfileKeyLines> lines;
    while (!sectionLines.empty()) {
        const size_t end = sectionLines.find('\0');
        const std::string_view line = sectionLines.substr(0, end);
        // A last line without its zero byte takes all that remains, which ends the loop.
        sectionLines.remove_prefix(end == std::string_view::npos ? sectionLines.size() : end + 1);
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos) continue;
        std::string key = FoldProfileKey(line.substr(0, equals));
        if (key.empty()) continue;
        lines.push_back({std::move(key), line.substr(equals + 1).find(text) != std::string_view::npos});
    }
    const auto byKey = [](const ProfileKeyLines& a, const ProfileKeyLines& b) { return a.foldedKey < b.foldedKey; };
    std::sort(lines.begin(), lines.end(), byKey);
    // One entry per key, holding the text when any of its lines does.
    std::vector<ProfileKeyLines> keys;
    // Sorting has put equal keys side by side, so a look at the last entry is enough: "a" without
    // the text and "A" with it become one "a" that holds it.
    for (ProfileKeyLines& line : lines) {
        if (!keys.empty() && keys.back().foldedKey == line.foldedKey)
            keys.back().holdText = keys.back().holdText || line.holdText;
        else
            keys.push_back(std::move(line));
    }
    return keys;
}

const ProfileKeyLines* FindProfileKey(const std::vector<ProfileKeyLines>& keys, std::string_view key) {
    const std::string folded = FoldProfileKey(key);
    if (folded.empty()) return nullptr;
    const auto found = std::lower_bound(keys.begin(), keys.end(), folded,
                                        [](const ProfileKeyLines& entry, const std::string& wanted) {
                                            return entry.foldedKey < wanted;
                                        });
    // The search stops at the first key not below the wanted one, which may be another key. The
    // pointer leads into `keys` and lasts only while that vector is unchanged.
    return found != keys.end() && found->foldedKey == folded ? &*found : nullptr;
}
