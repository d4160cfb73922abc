#include "log_line.h"

#include <cstddef>

#include "path_text.h"

namespace {

// Codes as text through the conversion of size_t, which the program has for
// its counts anyway: one fewer digit table and conversion in each build.
std::string CountText(unsigned long value) { return std::to_string(std::size_t{value}); }

std::string Digits(int value, size_t width) {
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:\..." or "X:/...".
bool IsDrivePath(std::string_view text) {
    return text.size() >= 3 && IsDriveLetter(text[0]) && text[1] == ':' && IsSeparator(text[2]);
}

// Whether the system would open `path` as a device, not as a file: a path in
// the device namespace ("\\.\..." or "\\?\...", with either separator), or
// one whose last part is a device name ("...\NUL.txt").
bool NamesDevice(std::string_view path) {
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '.' || path[2] == '?') &&
        (path.size() == 3 || IsSeparator(path[3])))
        return true;
    const size_t lastSeparator = path.find_last_of("\\/");
    return IsDeviceName(lastSeparator == std::string_view::npos ? path : path.substr(lastSeparator + 1));
}

// A letter, then letters, digits, "+", "-" or ".": what may stand before "://".
bool IsSchemeName(std::string_view text) {
    if (text.empty() || !IsDriveLetter(text[0])) return false;
    for (char c : text)
        if (!IsDriveLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// Appends `field` with its control characters made blanks.
void AppendField(std::string& line, std::string_view field) {
    for (char c : field) line += IsControl(c) ? ' ' : c;
}

std::string HexCode(unsigned long code) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(code >> shift) & 0xF];
    return text;
}

}  // namespace

std::string FormatLogTime(const UtcMoment& moment) {
    std::string text = Digits(moment.year, 4);
    const int fields[] = {moment.month, moment.day, moment.hour, moment.minute, moment.second};
    const char before[] = {'-', '-', 'T', ':', ':'};
    for (int k = 0; k < 5; ++k) text += before[k] + Digits(fields[k], 2);
    return text + 'Z';
}

std::string FormatLogLine(const UtcMoment& moment, std::string_view job, std::string_view step,
                          std::string_view detail, std::string_view outcome) {
    std::string line = FormatLogTime(moment);
    for (std::string_view field : {job, step, detail, outcome}) {
        line += " | ";
        AppendField(line, field);
    }
    return line + "\r\n";
}

std::string FailureOutcome(unsigned long code, std::string_view systemText) {
    if (code == 0) return "failed";
    std::string outcome = "failed: error " + (code < 0x10000 ? CountText(code) : HexCode(code));
    const std::string text = WithInsertsNamed(OneLineMessage(systemText));
    return text.empty() ? outcome : outcome + ": " + text;
}

std::string WithInsertsNamed(std::string_view message) {
    std::string text;
    for (size_t k = 0; k < message.size(); ++k) {
        if (message[k] == '%' && k + 1 < message.size() && message[k + 1] >= '1' && message[k + 1] <= '9') {
            while (k + 1 < message.size() && message[k + 1] >= '0' && message[k + 1] <= '9') ++k;
            text += "the file";
        } else {
            text += message[k];
        }
    }
    return text;
}

std::string ExitCodeOutcome(unsigned long exitCode) { return "exit code " + CountText(exitCode); }

std::string RequestOutcome(bool accepted, std::optional<int> status) {
    std::string outcome = accepted ? "accepted" : "not accepted";
    if (!status) return outcome + ": no answer";
    if (*status == 0) return outcome + ", no status readable";
    if (*status == -1) return outcome + ", a status that is not a number";
    return outcome + ", HTTP status " + std::to_string(*status);
}

std::string OneLineMessage(std::string_view text) {
    std::string line;
    bool blankPending = false;
    for (char c : text) {
        if (c == ' ' || IsControl(c)) {
            blankPending = !line.empty();
            continue;
        }
        if (blankPending) line += ' ';
        blankPending = false;
        line += c;
    }
    return line;
}

std::string ResolveLogFile(std::string_view setting, std::string_view programFolder) {
    if (setting.empty()) return {};
    for (size_t k = 0; k < setting.size(); ++k) {
        const char c = setting[k];
        if (IsControl(c) || std::string_view("\"*<>?|").find(c) != std::string_view::npos) return {};
        if (c == ':' && k != 1) return {};
    }
    std::string path;
    const bool driveGiven = setting.size() >= 2 && setting[1] == ':';
    if (driveGiven) {
        // "X:\..." is absolute; "X:name" would depend on that drive's current folder.
        if (!IsDrivePath(setting)) return {};
        path = setting;
    } else if (IsSeparator(setting[0])) {
        if (setting.size() < 2 || !IsSeparator(setting[1])) return {};  // rooted on whatever drive is current
        path = setting;                                                  // a network path
    } else {
        path = std::string(programFolder) + std::string(setting);
    }
    // Lines written to a device would go to a port, a console or nowhere, and
    // a port may block the job: refused like a file that cannot be written.
    return NamesDevice(path) ? std::string() : path;
}

std::string AddressForLog(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    // A file on a drive is named as the path it is, as every other path in the log.
    if (IsDrivePath(address)) return std::string(address);
    const size_t schemeEnd = address.find("://");
    size_t hostStart = 0;
    if (schemeEnd != std::string_view::npos && IsSchemeName(address.substr(0, schemeEnd)))
        hostStart = schemeEnd + 3;
    else
        hostStart = address.find_first_not_of("\\/");  // "//host/..." and "\\server\..." keep them
    if (hostStart == std::string_view::npos) return std::string(address);
    std::string_view authority = address.substr(hostStart);
    authority = authority.substr(0, authority.find_first_of("/\\"));
    const size_t userEnd = authority.rfind('@');
    if (userEnd != std::string_view::npos) authority = authority.substr(userEnd + 1);
    return std::string(address.substr(0, hostStart)) + std::string(authority);
}
