// The setup log from outside texts: the LogFile setting, addresses, system
// messages and names. Whatever they hold, the log file is "" or an absolute
// path with no wildcard, quote, device colon or control character, made of the
// setting alone or the program folder and the setting; an address in the log
// keeps nothing from its first "?" or "#" on, nor a user name or a path, and
// showing it twice changes nothing; a message is one line with no blank at
// either end, its unfilled inserts named; every entry is one line, its fields in place; error codes read
// back from a failure's outcome. The input is split at 0x01 bytes into the fields of
// an entry; the whole input is also the setting, the address and the message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "log_line.h"

namespace {

const std::string_view kProgramFolder = "C:\\Program Files\\SampleBar\\";

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasControl(std::string_view text) {
    for (char c : text)
        if (IsControl(c)) return true;
    return false;
}

void CheckLogFile(std::string_view setting) {
    const std::string file = ResolveLogFile(setting, kProgramFolder);
    if (file.empty()) return;
    FUZZ_CHECK(file == setting || file == std::string(kProgramFolder) + std::string(setting));
    FUZZ_CHECK(!HasControl(file) && file.find_first_of("\"*<>?|") == std::string::npos);
    FUZZ_CHECK(file.find(':', 2) == std::string::npos);
    const bool onDrive = file.size() >= 3 && IsLetter(file[0]) && file[1] == ':' && IsSeparator(file[2]);
    const bool onNetwork = IsSeparator(file[0]) && file.size() >= 2 && IsSeparator(file[1]);
    FUZZ_CHECK(onDrive || onNetwork);
}

void CheckAddress(std::string_view address) {
    const std::string shown = AddressForLog(address);
    FUZZ_CHECK(shown.size() <= address.size());
    FUZZ_CHECK(shown.find_first_of("?#") == std::string::npos);
    FUZZ_CHECK(AddressForLog(shown) == shown);
    const size_t schemeEnd = shown.find("://");
    const bool onDrive = address.size() >= 3 && IsLetter(address[0]) && address[1] == ':' && IsSeparator(address[2]);
    if (onDrive) {
        // A file on a drive ("C:\\...", "q://x" too) is named as the path it is.
        FUZZ_CHECK(shown == address.substr(0, address.find_first_of("?#")));
    } else if (schemeEnd == std::string::npos) {
        // A path as it stands, or the leading separators and then a host (and
        // port) that stood in the address, a user name before it dropped.
        if (address.substr(0, shown.size()) != shown) {
            const size_t hostStart = shown.find_first_not_of("\\/");
            FUZZ_CHECK(hostStart != std::string::npos && address.substr(0, hostStart) == shown.substr(0, hostStart));
            const std::string_view host = std::string_view(shown).substr(hostStart);
            FUZZ_CHECK(host.find_first_of("@/\\") == std::string_view::npos);
            FUZZ_CHECK(address.find(host, hostStart) != std::string_view::npos);
        }
    } else {
        // Scheme as written, then a host (and port) that stood in the address, nothing more.
        const std::string_view host = std::string_view(shown).substr(schemeEnd + 3);
        FUZZ_CHECK(address.substr(0, schemeEnd + 3) == std::string_view(shown).substr(0, schemeEnd + 3));
        FUZZ_CHECK(host.find_first_of("@/\\") == std::string_view::npos);
        FUZZ_CHECK(address.find(host, schemeEnd + 3) != std::string_view::npos);
    }
    // What follows a "?" or "#" never reaches the log.
    for (size_t cut : {size_t{0}, address.size() / 2, address.size()}) {
        const std::string kept(address.substr(0, cut));
        const std::string dropped(address.substr(cut));
        FUZZ_CHECK(AddressForLog(kept + "?" + dropped) == AddressForLog(kept));
        FUZZ_CHECK(AddressForLog(kept + "#" + dropped) == AddressForLog(kept));
    }
}

void CheckMessage(std::string_view text) {
    const std::string line = OneLineMessage(text);
    FUZZ_CHECK(!HasControl(line));
    FUZZ_CHECK(line.empty() || (line.front() != ' ' && line.back() != ' '));
    FUZZ_CHECK(line.find("  ") == std::string::npos);
    FUZZ_CHECK(OneLineMessage(line) == line);
    // The same characters in the same order, only the blanks between them changed.
    std::string printed;
    for (char c : text)
        if (c != ' ' && !IsControl(c)) printed += c;
    std::string kept;
    for (char c : line)
        if (c != ' ') kept += c;
    FUZZ_CHECK(kept == printed);
}

// The code of "failed: error <code>": decimal below 0x10000, else "0x" and
// eight hexadecimal digits; nullopt for any other text.
std::optional<std::uint64_t> CodeOf(std::string_view outcome) {
    constexpr std::string_view prefix = "failed: error ";
    if (outcome.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view digits = outcome.substr(prefix.size());
    const bool hex = digits.substr(0, 2) == "0x";
    if (hex) digits.remove_prefix(2);
    if (digits.empty() || (hex && digits.size() != 8)) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    }
    if (hex != (value >= 0x10000)) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckLogFile(input);
    CheckAddress(input);
    CheckMessage(input);

    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = input.find('\x01', start);
        fields.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos || fields.size() == 4) break;
        start = end + 1;
    }
    fields.resize(4);
    const std::string entry = FormatLogLine(UtcMoment{2024, 3, 5, 7, 4, 9}, fields[0], fields[1], fields[2], fields[3]);
    FUZZ_CHECK(entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(!HasControl(std::string_view(entry).substr(0, entry.size() - 2)));
    size_t at = std::string_view("2024-03-05T07:04:09Z").size();
    for (std::string_view field : fields) {
        FUZZ_CHECK(entry.compare(at, 3, " | ") == 0);
        at += 3;
        for (char c : field) FUZZ_CHECK(entry[at++] == (IsControl(c) ? ' ' : c));
    }
    FUZZ_CHECK(at + 2 == entry.size());

    // A code from the first bytes, the whole input as the system's text.
    std::uint32_t code = 0;
    for (size_t k = 0; k < 4 && k < size; ++k) code = code << 8 | data[k];
    const std::string failure = FailureOutcome(code, input);
    FUZZ_CHECK(!HasControl(failure));
    if (code == 0) {
        FUZZ_CHECK(failure == "failed");
    } else {
        const std::string message = WithInsertsNamed(OneLineMessage(input));
        for (size_t k = 0; k + 1 < failure.size(); ++k)
            FUZZ_CHECK(failure[k] != '%' || failure[k + 1] < '1' || failure[k + 1] > '9');
        const std::string tail = message.empty() ? "" : ": " + message;
        FUZZ_CHECK(failure.size() > tail.size());
        FUZZ_CHECK(failure.compare(failure.size() - tail.size(), tail.size(), tail) == 0);
        FUZZ_CHECK(CodeOf(std::string_view(failure).substr(0, failure.size() - tail.size())) == code);
    }
    return 0;
}
