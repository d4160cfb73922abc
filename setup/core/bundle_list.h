// The bundle list (Cache\bundle.cfg): lines of a module name, "=" and the
// command template that registers it. Pure: no Windows header.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The template of the standard registration, the only one an uninstall undoes,
// and the command that undoes it.
inline constexpr std::string_view kStandardRegisterTemplate = "regsvr32.exe /s \"%s\"";
inline constexpr std::string_view kStandardUnregisterTemplate = "regsvr32.exe /u /s \"%s\"";
// A template that means: nothing to run at install.
inline constexpr std::string_view kNothingToRunTemplate = "-";

struct BundleLine {
    std::string moduleFileName;   // file-name part of the line's name
    std::string commandTemplate;  // template of the first line bearing the same name

    bool operator==(const BundleLine& other) const {
        return moduleFileName == other.moduleFileName && commandTemplate == other.commandTemplate;
    }
};

// One entry per line, in file order. Lines end at CR LF, LF or CR. The name is
// the text before the first "="; its template is the text after the first "="
// of the first line with the same name (names compared without regard to ASCII
// case). A line without "=" has the empty name, and so the template of the
// first line that begins with "=", or none.
std::vector<BundleLine> ParseBundleList(std::string_view text);

// The command of a template: each "%s" becomes `modulePath` and "%%" becomes
// "%". Any other directive, a "%" at the end, or more than five "%s" make the
// template unformattable: nullopt. The template is data, never a format string.
std::optional<std::string> FormatBundleCommand(std::string_view commandTemplate, std::string_view modulePath);
