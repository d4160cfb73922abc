#include "profile_section.h"

std::string FoldProfileKey(std::string_view key) {
    const size_t first = key.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = key.find_last_not_of(" \t");
    std::string folded(key.substr(first, last - first + 1));
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 128) return {};
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::unordered_map<std::string, bool> KeysWhoseLinesHold(std::string_view sectionLines, std::string_view text) {
    std::unordered_map<std::string, bool> keys;
    while (!sectionLines.empty()) {
        const size_t end = sectionLines.find('\0');
        const std::string_view line = sectionLines.substr(0, end);
        sectionLines.remove_prefix(end == std::string_view::npos ? sectionLines.size() : end + 1);
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos) continue;
        std::string key = FoldProfileKey(line.substr(0, equals));
        if (key.empty()) continue;
        const bool holds = line.substr(equals + 1).find(text) != std::string_view::npos;
        keys[std::move(key)] |= holds;
    }
    return keys;
}
