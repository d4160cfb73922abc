/*
 * Turns the text of a bundle list into entries and a template into a command ready to run.
 * ParseBundleList cuts the text into lines, then searches all of them again for each line's
 * template, so repeated names share one. FormatBundleCommand works on a single template and knows
 * nothing of the list.
 */
#include "bundle_list.h"

#include "path_text.h"

namespace {

// The five arguments a template may ask for, all equal to the module path.
constexpr int kTemplateArguments = 5;

// The views point into `text`, which must outlive them. A blank line in the middle is kept as an
// empty view, but a line break at the very end adds none: "a", CR LF, CR LF, "b" gives "a", "" and
// "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string_view NameOf(std::string_view line) {
    const size_t equals = line.find('=');
    return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperAsciiLetters(a) == UpperAsciiLetters(b);
}

std::string TemplateFor(const std::vector<std::string_view>& lines, std::string_view name) {
    for (std::string_view line : lines) {
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && SameName(line.substr(0, equals), name))
            return std::string(line.substr(equals + 1));
    }
    return {};
}

}  // namespace

std::vector<BundleLine> ParseBundleList(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::vector<BundleLine> entries;
    entries.reserve(lines.size());
    for (std::string_view line : lines) {
        const std::string_view name = NameOf(line);
        // The template is looked up by the full name, before the folder is cut off. With "a.dll=1"
        // followed by "A.DLL=2", both entries get the template "1".
        entries.push_back({FileNamePart(name), TemplateFor(lines, name)});
    }
    return entries;
}

std::optional<std::string> FormatBundleCommand(std::string_view commandTemplate, std::string_view modulePath) {
    std::string command;
    int argumentsUsed = 0;
    for (size_t pos = 0; pos < commandTemplate.size(); ++pos) {
        const char c = commandTemplate[pos];
        if (c != '%') {
            command += c;
            continue;
        }
        if (++pos == commandTemplate.size()) return std::nullopt;
        // The count rises only for an "s", since the test before it fails first for other
        // directives. Five "%s" are filled in and a sixth gives nullopt.
        const char directive = commandTemplate[pos];
        if (directive == '%') {
            command += '%';
        } else if (directive == 's' && ++argumentsUsed <= kTemplateArguments) {
            command += modulePath;
        } else {
            return std::nullopt;
        }
    }
    return command;
}
