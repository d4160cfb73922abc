#include "package_check.h"

#include <algorithm>

#include "bundle_list.h"
#include "cipher_format.h"
#include "http_address.h"
#include "integer_text.h"
#include "letter_pairs.h"
#include "log_line.h"
#include "module_names.h"
#include "package_names.h"
#include "path_text.h"
#include "pe_image.h"
#include "profile_section.h"
#include "profile_text.h"

namespace {

constexpr char kIni[] = "toolbar.ini";
constexpr char kBundleList[] = "Cache\\bundle.cfg";
constexpr char kScanner[] = "tivra.dll";

// The keys the setup program reads, by section.
constexpr std::string_view kMainKeys[] = {"ModuleKey",  "BarName",    "InstallPrompt", "DllVer",
                                          "AlreadyPrompt", "DllName", "MenuName",      "ConfigCode",
                                          "AddOpt",     "InstalledPage", "UninstallPrompt", "UninstalledPage",
                                          "Publisher"};
constexpr std::string_view kSettingsKeys[] = {"FallbackPass", "PasswordServer", "LogFile"};

struct Check {
    const PackageReader& package;
    const CheckOptions& options;
    ProfileText ini;
    std::uint16_t machine = kMachineI386;
    std::vector<Finding> findings;
};

void Add(Check& check, Severity severity, std::string file, int line, std::string key, std::string problem,
         std::string remedy) {
    check.findings.push_back({severity, std::move(file), line, std::move(key), std::move(problem), std::move(remedy)});
}

std::string KeyName(std::string_view section, std::string_view key) {
    return "[" + std::string(section) + "] " + std::string(key);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && LowerAsciiLetters(text.substr(0, prefix.size())) == prefix;
}

// The line and value of a key of toolbar.ini, as the setup program reads it.
struct Value {
    int line = 0;
    std::optional<std::string> text;
};

Value ReadValue(const Check& check, std::string_view section, std::string_view key) {
    const ProfileLine* line = FindProfileLine(check.ini, section, key);
    return {line ? line->number : 0, ReadProfileValue(check.ini, section, key)};
}

enum class ModuleUse {
    Loaded,      // the main module, loaded by the setup program to call its entry points
    Regsvr32,    // registered with regsvr32.exe, loaded by the browser
};

// Whether a DLL of `name` goes beside the module in the install folder.
using BesideAtInstall = bool (*)(const Check& check, const std::string& name);

// The checks of a module file that will be registered: a DLL of the setup
// program's machine that the loader takes, with both registration entry
// points, and no DLL it imports that only the package folder holds (the
// install loads a module with its own folder and the system folder searched).
// `where` is the file whose line names the module.
void CheckModule(Check& check, const std::string& where, const std::string& file, const std::string& bytes, int line,
                 const std::string& key, ModuleUse use, BesideAtInstall beside, std::optional<PeImage>* image = nullptr) {
    const std::optional<PeImage> read = ReadPeImage(bytes);
    if (image) *image = read;
    if (!read) {
        Add(check, Severity::Error, where, line, key, file + " is not a Windows module (no PE header): it cannot be registered",
            "ship the module's DLL itself under this name");
        return;
    }
    if (!read->loaderRefusal.empty())
        Add(check, Severity::Error, where, line, key,
            file + ": " + read->loaderRefusal + ". The system does not load it, so it cannot be registered",
            "ship the module's whole DLL again, as its build wrote it");
    for (const std::string& dll : read->importedDlls)
        if (check.package.read(dll) && !beside(check, dll))
            Add(check, Severity::Error, where, line, key,
                file + " needs " + dll + ", which lies in the package folder but not beside " + file +
                    " in the install folder: the module loads with only its own folder and the system folder "
                    "searched, so it cannot be registered",
                "put " + dll + " into [FileList] beside " + file + ", or build " + file + " without it");
    if (!read->isDll)
        Add(check, Severity::Error, where, line, key, file + " is a program, not a DLL: it cannot be registered",
            "ship the module's DLL under this name");
    if (read->machine != check.machine) {
        const std::string bits = MachineName(read->machine) + " module in a package of the " +
                                 MachineName(check.machine) + " setup program";
        if (use == ModuleUse::Loaded)
            Add(check, Severity::Error, where, line, key,
                file + " is a " + bits + ": the setup program cannot load it, and the install says \"Cannot register " +
                    file + "\"",
                "ship the " + MachineName(check.machine) + " build of the module");
        else
            Add(check, Severity::Error, where, line, key,
                file + " is a " + bits + ": regsvr32 registers it for the other bitness, and the " +
                    MachineName(check.machine) + " browser never loads it",
                "ship the " + MachineName(check.machine) + " build of the module");
    }
    for (const char* entry : {"DllRegisterServer", "DllUnregisterServer"}) {
        if (ExportsName(*read, entry)) continue;
        const bool registers = std::string_view(entry) == "DllRegisterServer";
        Add(check, Severity::Error, where, line, key,
            file + " exports no " + entry + (registers ? ": it cannot be registered" : ": it cannot be unregistered, so the toolbar cannot be removed"),
            std::string("export ") + entry + " undecorated (a .def file), returning S_OK");
    }
}

void CheckEncoding(Check& check) {
    if (check.ini.encoding == ProfileEncoding::Utf8Marked) {
        if (check.ini.sectionAfterMark)
            Add(check, Severity::Error, kIni, 1, "[" + *check.ini.sectionAfterMark + "]",
                "the file begins with a UTF-8 byte-order mark: Windows' profile functions read the mark as part of "
                "this line, so they find no key of this section (Wine reads it)",
                "save toolbar.ini as ANSI, or as UTF-16 LE with its byte-order mark");
        else
            Add(check, Severity::Warning, kIni, 1, "",
                "the file begins with a UTF-8 byte-order mark, which Windows' profile functions read as text of line 1",
                "save toolbar.ini as ANSI, or as UTF-16 LE with its byte-order mark");
    }
    for (int number : check.ini.utf8Lines) {
        std::string key;
        std::string shown;
        for (const ProfileSectionText& section : check.ini.sections)
            for (const ProfileLine& line : section.lines)
                if (line.number == number) {
                    key = KeyName(section.name, line.key);
                    shown = line.key + "=" + line.value;
                }
        Add(check, Severity::Warning, kIni, number, key,
            "UTF-8 text beyond ASCII: Windows reads toolbar.ini in the ANSI code page and shows \"" + shown + "\"",
            "save toolbar.ini as UTF-16 LE with its byte-order mark (or as ANSI text)");
    }
}

// Keys and sections given twice, keys the setup program does not read, values cut.
void CheckLayout(Check& check) {
    for (size_t s = 0; s < check.ini.sections.size(); ++s) {
        const ProfileSectionText& section = check.ini.sections[s];
        if (FindProfileSection(check.ini, section.name) != &section) {
            Add(check, Severity::Warning, kIni, section.number, "[" + section.name + "]",
                "the section is given twice: the setup program reads only its first part",
                "merge its keys into the first [" + section.name + "]");
            continue;
        }
        const bool main = LowerAsciiLetters(section.name) == "main";
        const bool settings = LowerAsciiLetters(section.name) == "settings";
        for (const ProfileLine& line : section.lines) {
            const std::string key = KeyName(section.name, line.key);
            const ProfileLine* first = FindProfileLine(check.ini, section.name, line.key);
            if (first && first != &line) {
                Add(check, Severity::Warning, kIni, line.number, key,
                    "the key is given twice: the setup program reads only line " + std::to_string(first->number),
                    "keep one line of this key");
                continue;
            }
            if (!line.hasEquals && !line.key.empty())
                Add(check, Severity::Warning, kIni, line.number, key, "the line has no \"=\"",
                    "write key=value");
            const auto known = [&](auto& keys) {
                return std::any_of(std::begin(keys), std::end(keys), [&](std::string_view name) {
                    return FoldProfileKey(name) == FoldProfileKey(line.key);
                });
            };
            if ((main && !known(kMainKeys)) || (settings && !known(kSettingsKeys)))
                Add(check, Severity::Warning, kIni, line.number, key, "the setup program reads no such key",
                    "check its spelling");
            if (line.value.size() > kProfileValueCharacters &&
                ReadProfileValue(check.ini, section.name, line.key)->size() < line.value.size())
                Add(check, Severity::Warning, kIni, line.number, key,
                    "the value is longer than 2047 characters: the setup program reads only the first 2047",
                    "shorten it");
        }
    }
}

void CheckMain(Check& check, std::string& moduleKey) {
    const Value key = ReadValue(check, "Main", "ModuleKey");
    moduleKey = key.text.value_or("");
    if (moduleKey.empty())
        Add(check, Severity::Error, kIni, key.line, "[Main] ModuleKey",
            "no ModuleKey: the install stops with \"Cannot start installation process!\"",
            "name the toolbar's install folder, e.g. ModuleKey=SampleBar");
    else if (const char* why = WhyNotPlainName(moduleKey))
        Add(check, Severity::Error, kIni, key.line, "[Main] ModuleKey",
            "\"" + moduleKey + "\" is not one plain folder name (" + why +
                "): the package cannot be read, and the install stops with \"Cannot start installation process!\"",
            "use one folder name the file system keeps as written");
    const Value bar = ReadValue(check, "Main", "BarName");
    if (bar.text.value_or("").empty())
        Add(check, Severity::Error, kIni, bar.line, "[Main] BarName",
            "no BarName: the install stops with \"Cannot start installation process!\"",
            "name the toolbar as the list of installed programs shows it");

    const Value version = ReadValue(check, "Main", "DllVer");
    if (version.text && !version.text->empty() && ReadIntegerText(*version.text, 0) == 0 &&
        ReadIntegerText(*version.text, 1) == 1)
        Add(check, Severity::Warning, kIni, version.line, "[Main] DllVer",
            "\"" + *version.text + "\" is not a 32-bit integer: the install compares it as 1",
            "write the version as a whole number, e.g. DllVer=3");

    for (const char* page : {"InstalledPage", "UninstalledPage"}) {
        const Value value = ReadValue(check, "Main", page);
        const std::string text = value.text.value_or("");
        if (text.empty()) continue;
        const bool web = StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
        if (!web)
            Add(check, Severity::Warning, kIni, value.line, KeyName("Main", page),
                "\"" + AddressForLog(text) + "\" is not an http:// or https:// address: the browser is handed it as it is",
                "give the page's full address");
        else if (SplitEventAddress(text).host.empty() || text.find_first_of(" \t") != std::string::npos)
            Add(check, Severity::Warning, kIni, value.line, KeyName("Main", page),
                "the address has no host or holds a blank", "give the page's full address, blanks written as %20");
    }
    for (const char* prompt : {"InstallPrompt", "AlreadyPrompt", "UninstallPrompt"}) {
        const Value value = ReadValue(check, "Main", prompt);
        const std::string text = value.text.value_or("");
        if (text.find("\\n") != std::string::npos)
            Add(check, Severity::Warning, kIni, value.line, KeyName("Main", prompt),
                "the question holds \\n, which is shown as it stands: the profile functions read no escapes",
                "write the question on one line");
        else if (!text.empty() && text.back() != '?')
            Add(check, Severity::Warning, kIni, value.line, KeyName("Main", prompt),
                "the text is asked with the buttons Yes and No, but is no question",
                "write it as a question that Yes answers");
    }
}

void CheckMainModule(Check& check) {
    const Value name = ReadValue(check, "Main", "DllName");
    const std::string file = name.text.value_or("");
    if (file.empty()) {
        Add(check, Severity::Error, kIni, name.line, "[Main] DllName",
            "no DllName: the install copies no main module and says \"Cannot copy 9\", then \"Cannot register 9\"",
            "name the main module, e.g. DllName=SampleBar.dll");
        return;
    }
    if (const char* why = WhyNotPlainName(file)) {
        Add(check, Severity::Error, kIni, name.line, "[Main] DllName",
            "\"" + file + "\" is not one plain file name (" + why +
                "): the package cannot be read, and the install stops with \"Cannot start installation process!\"",
            "put the main module beside toolbar.ini and name it as it is named there");
        return;
    }
    const std::optional<std::string> bytes = check.package.read(file);
    if (!bytes) {
        Add(check, Severity::Error, kIni, name.line, "[Main] DllName",
            file + " is not in the package: the install says \"Cannot copy " + NumberedModuleName(file, 9) + "\"",
            "put " + file + " beside toolbar.ini, or correct DllName");
        return;
    }
    // Nothing but the main module, the program, toolbar.ini and gzip.exe goes
    // into the install folder itself: no DLL goes beside the main module.
    CheckModule(check, kIni, file, *bytes, name.line, "[Main] DllName", ModuleUse::Loaded,
                [](const Check&, const std::string&) { return false; });
}

// Whether [FileList] names `name`: the install copies it into Cache.
bool InFileList(const Check& check, const std::string& name) {
    for (const ProfileLine* line : ListProfileKeys(check.ini, "FileList"))
        if (LowerAsciiLetters(line->key) == LowerAsciiLetters(name)) return true;
    return false;
}

void CheckScanner(Check& check, const std::string& bytes, int line, const std::string& key) {
    std::optional<PeImage> image;
    // The scanner is loaded from Common Files\scanner, where nothing goes beside it.
    CheckModule(check, kIni, kScanner, bytes, line, key, ModuleUse::Regsvr32,
                [](const Check&, const std::string&) { return false; }, &image);
    if (image && !image->fileVersion)
        Add(check, Severity::Warning, kIni, line, key,
            "tivra.dll has no version resource: its version reads as empty, which is never older, so it replaces "
            "every registered scanner module, a newer one too",
            "give tivra.dll a version resource with its file version");
}

// FileList: the names the install copies into Cache, and those it registers.
void CheckFileList(Check& check, bool& scannerListed, bool& bundleListListed, std::vector<std::string>& listed) {
    const std::vector<const ProfileLine*> keys = ListProfileKeys(check.ini, "FileList");
    if (const ProfileSectionText* section = FindProfileSection(check.ini, "FileList"))
        for (const ProfileLine& line : section->lines)
            if (!line.key.empty() && std::find(keys.begin(), keys.end(), &line) == keys.end())
                Add(check, Severity::Error, kIni, line.number, KeyName("FileList", line.key),
                    "the key list of [FileList] is longer than 16,384 characters: the install never sees this name, and "
                    "does not copy the file",
                    "ship fewer or shorter names");
    for (const ProfileLine* line : keys) {
        const std::string& name = line->key;
        const std::string key = KeyName("FileList", name);
        if (FindProfileLine(check.ini, "FileList", name) != line) continue;  // given twice: told above
        if (const char* why = WhyNotPlainName(name)) {
            Add(check, Severity::Error, kIni, line->number, key,
                std::string("the name is not one plain file name (") + why +
                    "): the package cannot be read, and the install stops with \"Cannot start installation process!\"",
                "put the file beside toolbar.ini and name it as it is named there, without a folder");
            continue;
        }
        listed.push_back(LowerAsciiLetters(name));
        const std::optional<std::string> bytes = check.package.read(name);
        if (!bytes) {
            Add(check, Severity::Error, kIni, line->number, key,
                name + " is not in the package: the install stops with \"Cannot copy  to ...\\Cache\\" + name + "\"",
                "put " + name + " beside toolbar.ini, or remove its line");
            continue;
        }
        const std::string value = *ReadProfileValue(check.ini, "FileList", name);
        const bool registered = value == "register";
        if (!registered && !value.empty())
            Add(check, Severity::Warning, kIni, line->number, key,
                "the value \"" + value + "\" is not register, exactly: the file is copied, not registered",
                "write " + name + "=register to register it, or " + name + "= to copy it only");
        const bool scanner = LowerAsciiLetters(name) == kScanner;
        scannerListed = scannerListed || scanner;
        bundleListListed = bundleListListed || LowerAsciiLetters(name) == "bundle.cfg";
        if (scanner)
            CheckScanner(check, *bytes, line->number, key);
        else if (registered)
            CheckModule(check, kIni, name, *bytes, line->number, key, ModuleUse::Regsvr32, InFileList);
    }
}

void CheckBundleList(Check& check, bool bundleListListed, const std::vector<std::string>& listed) {
    const std::optional<std::string> text = check.package.read(kBundleList);
    if (!text) return;
    const std::vector<BundleLine> lines = ParseBundleList(*text);
    for (size_t k = 0; k < lines.size(); ++k) {
        const BundleLine& line = lines[k];
        const int number = static_cast<int>(k) + 1;
        const std::string& module = line.moduleFileName;
        const std::string& command = line.commandTemplate;
        const std::string key = module.empty() ? std::string() : module;
        if (command == kNothingToRunTemplate) continue;
        if (command.empty()) {
            if (!module.empty())
                Add(check, Severity::Warning, kBundleList, number, key, "the line has no command: nothing registers " + module,
                    "write " + module + "=regsvr32.exe /s \"%s\", or " + module + "=- for nothing to run");
            continue;
        }
        const std::optional<std::string> formatted = FormatBundleCommand(command, "x");
        if (!formatted) {
            Add(check, Severity::Error, kBundleList, number, key,
                "the command cannot be made (a % other than %s or %%, or more than five %s): the install starts nothing",
                "use %s for the module's path and %% for a percent sign");
            continue;
        }
        if (module.empty())
            Add(check, Severity::Warning, kBundleList, number, key,
                "the line names no module: %s becomes the Cache folder", "begin the line with the module's file name and =");
        const bool standard = command == kStandardRegisterTemplate;
        if (!standard && LowerAsciiLetters(command).find("regsvr32") != std::string::npos) {
            Add(check, Severity::Warning, kBundleList, number, key,
                "not the standard registration: it runs at install, and the uninstall does not undo it",
                std::string("write exactly ") + std::string(kStandardRegisterTemplate));
        } else if (!standard && command.find("%s") == std::string::npos) {
            Add(check, Severity::Warning, kBundleList, number, key, "the command names no module (no %s)",
                "put %s where the module's path goes");
        }
        if (!standard || module.empty()) continue;
        // The install registers the installed Cache's file: the one [FileList]
        // brings, else the package's Cache\<name>, copied there.
        const bool moduleListed = std::find(listed.begin(), listed.end(), LowerAsciiLetters(module)) != listed.end();
        const std::string file = moduleListed ? module : "Cache\\" + module;
        const std::optional<std::string> bytes = check.package.read(file);
        if (!bytes) {
            Add(check, Severity::Error, kBundleList, number, key,
                file + " is not in the package: regsvr32 cannot register it",
                "put " + module + " into the package's Cache folder");
            continue;
        }
        CheckModule(check, kBundleList, file, *bytes, number, key, ModuleUse::Regsvr32, InFileList);
    }
    // The uninstall undoes the lines of the installed Cache's list: [FileList]'s
    // bundle.cfg when it brings one, else this one, copied there.
    const std::optional<std::string> listedList = bundleListListed ? check.package.read("bundle.cfg") : std::nullopt;
    if (listedList && ParseBundleList(*listedList) != lines)
        Add(check, Severity::Warning, kBundleList, 0, "",
            "[FileList] brings another bundle.cfg into the installed Cache: the uninstall undoes that list's lines, not "
            "these",
            "ship one bundle.cfg, the same in Cache and beside toolbar.ini, or leave it out of [FileList]");
}

void CheckSettings(Check& check, const std::string& moduleKey) {
    const Value fallback = ReadValue(check, "Settings", "FallbackPass");
    const std::string stored = fallback.text.value_or("");
    if (!stored.empty()) {
        const std::optional<std::string> bytes = LetterPairsToBytes(stored);
        const bool letters = stored.find_first_not_of("ABCDEFGHIJKLMNOP") == std::string::npos;
        bool decodes = bytes && letters && bytes->size() > 2 * kMarkerLength && StartsWithHeaderMarker(*bytes);
        if (decodes && check.options.readStored && !moduleKey.empty()) {
            const std::optional<std::string> plain = check.options.readStored(stored, UpperAsciiLetters(moduleKey));
            decodes = plain && !plain->empty();
        }
        if (!decodes)
            Add(check, Severity::Error, kIni, fallback.line, "[Settings] FallbackPass",
                "the value does not decode as a stored password for this ModuleKey: with no password stored by the "
                "toolbar, no entry is accepted and the toolbar cannot be removed",
                "make the value with kestrova-cipher.exe store " + (moduleKey.empty() ? std::string("MODULEKEY") : moduleKey) +
                    " PASSWORD");
    }
    const Value server = ReadValue(check, "Settings", "PasswordServer");
    if (server.text && !StartsWithNoCase(*server.text, "http://") && !StartsWithNoCase(*server.text, "https://"))
        Add(check, Severity::Warning, kIni, server.line, "[Settings] PasswordServer",
            "not an http:// or https:// address: a forgotten password cannot be sent", "give the server's full address");
    else if (server.text && SplitFormUrl(*server.text).host.empty())
        Add(check, Severity::Warning, kIni, server.line, "[Settings] PasswordServer",
            "the address names no host: a forgotten password cannot be sent", "give the server's full address");
    const Value log = ReadValue(check, "Settings", "LogFile");
    if (log.text && !log.text->empty() && ResolveLogFile(*log.text, "C:\\package\\").empty())
        Add(check, Severity::Warning, kIni, log.line, "[Settings] LogFile",
            "the value names no file the setup program can write: no log is written",
            "give a file name, relative to toolbar.ini's folder, or an absolute path");
}

std::string JsonText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[(c >> 4) & 0xF];
            out += kDigits[c & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* SeverityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

}  // namespace

std::vector<Finding> CheckPackage(const PackageReader& package, const CheckOptions& options) {
    Check check{package, options, {}, options.machine, {}};
    const std::optional<std::string> bytes = package.read(kIni);
    if (!bytes) {
        Add(check, Severity::Error, kIni, 0, "", "the package has no toolbar.ini: the install stops with \"Cannot start "
            "installation process!\"", "put toolbar.ini beside uninstall.exe");
        return check.findings;
    }
    check.ini = ReadProfileText(*bytes);
    if (const std::optional<std::string> program = package.read("uninstall.exe"))
        if (const std::optional<PeImage> image = ReadPeImage(*program)) check.machine = image->machine;

    CheckEncoding(check);
    CheckLayout(check);
    std::string moduleKey;
    CheckMain(check, moduleKey);
    CheckMainModule(check);
    bool scannerListed = false, bundleListListed = false;
    std::vector<std::string> listed;
    CheckFileList(check, scannerListed, bundleListListed, listed);
    if (!scannerListed && package.read(kScanner))
        Add(check, Severity::Warning, kScanner, 0, "",
            "tivra.dll is in the package but not in [FileList]: the scanner module is installed only from Cache",
            "add tivra.dll= to [FileList]");
    CheckBundleList(check, bundleListListed, listed);
    CheckSettings(check, moduleKey);
    return check.findings;
}

int CheckExitCode(const std::vector<Finding>& findings) {
    if (findings.empty()) return 0;
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; })
               ? 2 : 1;
}

std::string FormatFindings(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& finding : findings) {
        text += finding.file;
        if (finding.line > 0) text += ":" + std::to_string(finding.line);
        text += std::string(": ") + SeverityName(finding.severity) + ": ";
        if (!finding.key.empty()) text += finding.key + ": ";
        text += finding.problem + ". Do: " + finding.remedy + ".\n";
    }
    return text;
}

std::string FormatFindingsJson(const std::vector<Finding>& findings) {
    size_t errors = 0;
    for (const Finding& finding : findings) errors += finding.severity == Severity::Error;
    std::string text = "{\"errors\":" + std::to_string(errors) +
                       ",\"warnings\":" + std::to_string(findings.size() - errors) + ",\"findings\":[";
    for (size_t k = 0; k < findings.size(); ++k) {
        const Finding& f = findings[k];
        text += std::string(k ? "," : "") + "{\"severity\":\"" + SeverityName(f.severity) + "\",\"file\":" +
                JsonText(f.file) + ",\"line\":" + std::to_string(f.line) + ",\"key\":" + JsonText(f.key) +
                ",\"problem\":" + JsonText(f.problem) + ",\"remedy\":" + JsonText(f.remedy) + "}";
    }
    return text + "]}\n";
}
