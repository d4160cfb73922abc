#include "profile_text.h"

#include "profile_section.h"

namespace {

// Code page 1252's characters 0x80..0x9F (0 where it has none, shown as U+FFFD).
constexpr char16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8FromUtf16Le(std::string_view bytes) {
    std::string out;
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        char32_t unit = static_cast<unsigned char>(bytes[k]) | static_cast<unsigned char>(bytes[k + 1]) << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && k + 3 < bytes.size()) {
            const char32_t low = static_cast<unsigned char>(bytes[k + 2]) | static_cast<unsigned char>(bytes[k + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        AppendUtf8(out, unit);
    }
    return out;
}

// Length in bytes of the valid UTF-8 sequence at `text`, or 0.
size_t Utf8SequenceLength(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 0;
    return length;
}

// UTF-16 characters of a UTF-8 text.
size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

// `text` cut after `characters` UTF-16 characters.
std::string CutToCharacters(const std::string& text, size_t characters) {
    size_t units = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
        if (units > characters) return text.substr(0, k);
    }
    return text;
}

constexpr bool IsProfileBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsProfileBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsProfileBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool SameSectionName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        char x = a[k], y = b[k];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string Utf8FromCodePage1252(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, kHigh1252[c - 0x80] ? kHigh1252[c - 0x80] : 0xFFFD);
        else
            AppendUtf8(out, c);
    }
    return out;
}

bool IsUtf8BeyondAscii(std::string_view text) {
    bool beyond = false;
    for (size_t k = 0; k < text.size();) {
        const size_t length = Utf8SequenceLength(text.substr(k));
        if (length == 0) return false;
        beyond = beyond || length > 1;
        k += length;
    }
    return beyond;
}

ProfileText ReadProfileText(std::string_view bytes) {
    ProfileText result;
    std::string text;
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        result.encoding = ProfileEncoding::Utf16Le;
        text = Utf8FromUtf16Le(bytes.substr(2));
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") result.encoding = ProfileEncoding::Utf8Marked;
        text = Utf8FromCodePage1252(bytes);
    }
    std::string_view rest = text, raw = bytes;
    ProfileSectionText* section = nullptr;
    for (int number = 1; !rest.empty(); ++number) {
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size()
                           : end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));
        if (result.encoding != ProfileEncoding::Utf16Le) {
            const size_t rawEnd = raw.find_first_of("\r\n");
            const std::string_view rawLine = raw.substr(0, rawEnd);
            raw.remove_prefix(rawEnd == std::string_view::npos ? raw.size()
                              : rawEnd + (raw[rawEnd] == '\r' && rawEnd + 1 < raw.size() && raw[rawEnd + 1] == '\n' ? 2 : 1));
            const std::string_view marked = number == 1 && result.encoding == ProfileEncoding::Utf8Marked
                                                ? rawLine.substr(3) : rawLine;
            if (IsUtf8BeyondAscii(marked)) result.utf8Lines.push_back(number);
            const std::string_view header = Trimmed(marked);
            if (number == 1 && result.encoding == ProfileEncoding::Utf8Marked && !header.empty() &&
                header.front() == '[' && header.find(']') != std::string_view::npos)
                result.sectionAfterMark = std::string(Trimmed(header.substr(1, header.find(']') - 1)));
        }
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == ';') continue;
        const size_t close = content.find(']');
        if (content.front() == '[' && close != std::string_view::npos) {
            result.sections.push_back({number, std::string(Trimmed(content.substr(1, close - 1))), {}});
            section = &result.sections.back();
            continue;
        }
        if (!section) continue;
        const size_t equals = content.find('=');
        ProfileLine entry;
        entry.number = number;
        entry.hasEquals = equals != std::string_view::npos;
        entry.key = std::string(Trimmed(content.substr(0, equals)));
        if (entry.hasEquals) entry.value = std::string(Unquoted(Trimmed(content.substr(equals + 1))));
        section->lines.push_back(std::move(entry));
    }
    return result;
}

const ProfileSectionText* FindProfileSection(const ProfileText& text, std::string_view section) {
    for (const ProfileSectionText& candidate : text.sections)
        if (SameSectionName(candidate.name, section)) return &candidate;
    return nullptr;
}

const ProfileLine* FindProfileLine(const ProfileText& text, std::string_view section, std::string_view key) {
    const ProfileSectionText* found = FindProfileSection(text, section);
    const std::string folded = FoldProfileKey(key);
    if (!found || folded.empty()) return nullptr;
    for (const ProfileLine& line : found->lines)
        if (FoldProfileKey(line.key) == folded) return &line;
    return nullptr;
}

std::optional<std::string> ReadProfileValue(const ProfileText& text, std::string_view section, std::string_view key) {
    const ProfileLine* line = FindProfileLine(text, section, key);
    if (!line) return std::nullopt;
    return CutToCharacters(line->value, kProfileValueCharacters);
}

std::vector<const ProfileLine*> ListProfileKeys(const ProfileText& text, std::string_view section) {
    std::vector<const ProfileLine*> keys;
    const ProfileSectionText* found = FindProfileSection(text, section);
    if (!found) return keys;
    size_t used = 0;
    for (const ProfileLine& line : found->lines) {
        if (line.key.empty()) continue;
        used += Utf16Length(line.key) + 1;
        if (used > kProfileKeyListCharacters - 1) break;
        keys.push_back(&line);
    }
    return keys;
}
