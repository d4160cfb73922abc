// package-check.exe against the real install, under Wine: for each package a
// maker gets wrong, the checker finds an error exactly when uninstall.exe
// -install fails (a warning box) with that package, and the install's log
// names the cause of the failed step.
#include <gtest/gtest.h>

#include <functional>

#include "harness.h"
#include "install_helpers.h"
#include "log_reader.h"
#include "class_id.h"

using namespace harness;

namespace {

// The sample package's toolbar.ini without its pages (no browser is started).
std::string QuietIni() {
    std::string ini = *ReadFileBytes(SamplePackageFolder() + "toolbar.ini");
    for (const char* key : {"InstalledPage=", "UninstalledPage="}) {
        const size_t at = ini.find(key);
        if (at != std::string::npos) ini.erase(at, ini.find('\n', at) + 1 - at);
    }
    return ini;
}

void ReplaceIn(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

const char kMarkers[] = "Software\\KestrovaFixture\\Registered";

// A module of the package with the other machine in its headers.
std::string OtherMachineModule(const char* name) {
    std::string bytes = *ReadFileBytes(SamplePackageFolder() + name);
    const size_t coff = static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D]) << 8;
    const unsigned machine = sizeof(void*) == 8 ? 0x014C : 0x8664;
    bytes[coff + 4] = static_cast<char>(machine & 0xFF);
    bytes[coff + 5] = static_cast<char>(machine >> 8);
    return bytes;
}

struct Outcomes {
    DWORD checker = 0xFFFFFFFF;
    bool installFailed = false;
    std::string dialogs;
    std::vector<LogLine> log;
};

// The install fails when it shows a warning, or leaves a toolbar that does not
// work: its main module or a module marked register (`helperMarked`) not registered.
Outcomes CheckAndInstall(const std::string& ini, const std::function<void(const std::string&)>& change,
                         bool helperMarked) {
    RemoveSamplePackageInstall();
    const std::string package = StagePackage("package-check", ini);
    if (change) change(package);
    Outcomes outcomes;
    const RunResult checked = RunProgram(Quote(PACKAGE_CHECK) + " " + Quote(package.substr(0, package.size() - 1)), PressInTurn({}), 60000);
    EXPECT_TRUE(checked.started && !checked.timedOut);
    EXPECT_TRUE(checked.dialogs.empty());
    outcomes.checker = checked.exitCode;
    const std::string log = package + "setup.log";
    const RunResult installed = RunProgram(Quote(package + "uninstall.exe") + " -install -log " + Quote(log),
                                           PressInTurn({IDOK, IDOK, IDOK, IDOK}), 120000);
    EXPECT_TRUE(installed.started && !installed.timedOut);
    EXPECT_TRUE(OwnedProgramsEnded());
    const bool mainRegistered = RegKeyExists(
        HKEY_CLASSES_ROOT, "CLSID\\" + FormatClassId(DeriveClassIdBytes(sample_package::kModuleKey)) + "\\InprocServer32");
    const bool helperRegistered = GetRegString(HKEY_CURRENT_USER, kMarkers, "SampleHelper.dll").has_value();
    outcomes.installFailed = !installed.dialogs.empty() || !mainRegistered || (helperMarked && !helperRegistered);
    for (const Dialog& dialog : installed.dialogs) outcomes.dialogs += dialog.ToString() + "\n";
    outcomes.log = ReadLog(log);
    RemoveSamplePackageInstall();
    return outcomes;
}

bool LogHas(const std::vector<LogLine>& log, const std::string& step, const std::string& detail,
            const std::string& outcome) {
    for (const LogLine& line : log)
        if (line.step == step && line.detail.find(detail) != std::string::npos &&
            line.outcome.find(outcome) != std::string::npos)
            return true;
    return false;
}

TEST(PackageCheckAgainstInstall, AnErrorExactlyWhenTheInstallFails) {
    const std::string sample = QuietIni();
    struct Case {
        const char* label;
        std::function<void(std::string&)> ini;
        std::function<void(const std::string&)> files;
        DWORD checker;  // 0 clean, 1 warnings, 2 errors
        // A log line that names the cause: step, a piece of its detail, a piece of its outcome.
        const char* step;
        const char* detail;
        const char* outcome;
        bool helperMarked = true;  // toolbar.ini marks SampleHelper.dll register, exactly
    };
    const Case cases[] = {
        {"the sample package", nullptr, nullptr, 0, "register main module", "SampleBar.dll", "ok"},
        {"a FileList file missing", nullptr, [](const std::string& p) { DeleteFileA((p + "logo.ico").c_str()); }, 2,
         "copy", "short (8.3) name of ", "none: the file is not in the package"},
        {"a FileList file in a subfolder",
         [](std::string& ini) { ReplaceIn(ini, "logo.ico=", "sub\\logo.ico="); },
         [](const std::string& p) { MakeFolders(p + "sub"); CopyFileOrFail(p + "logo.ico", p + "sub\\logo.ico"); }, 2,
         "start", "[FileList] key sub\\logo.ico: it holds a path separator", "failed: the package cannot be read"},
        {"a DllName typo", [](std::string& ini) { ReplaceIn(ini, "DllName=SampleBar.dll", "DllName=SampleBr.dll"); },
         nullptr, 2, "copy", "SampleBr9.dll", "failed"},
        {"no DllName", [](std::string& ini) { ReplaceIn(ini, "DllName=", "Name="); }, nullptr, 2, "main module", "",
         "none: toolbar.ini names no DllName"},
        {"no BarName", [](std::string& ini) { ReplaceIn(ini, "BarName=", "Name="); }, nullptr, 2, "start",
         "no [Main] BarName or ModuleKey", "failed: the package cannot be read"},
        {"a main module of the other bitness", nullptr,
         [](const std::string& p) { WriteFileBytes(p + "SampleBar.dll", OtherMachineModule("SampleBar.dll")); }, 2,
         "register main module", "module: this setup program is", "the file"},
        {"a module marked register of the other bitness", nullptr,
         [](const std::string& p) { WriteFileBytes(p + "SampleHelper.dll", OtherMachineModule("SampleHelper.dll")); },
         2, "register", "module: the ", "exit code"},
        {"a main module without DllRegisterServer", nullptr,
         [](const std::string& p) { CopyFileOrFail(FixtureFolder() + "neighbour\\neighbour.dll", p + "SampleBar.dll"); },
         2, "register main module", "(it has no entry point DllRegisterServer)", "failed: error 127"},
        {"a main module cut short", nullptr,
         [](const std::string& p) {
             const std::string whole = *ReadFileBytes(p + "SampleBar.dll");
             WriteFileBytes(p + "SampleBar.dll", whole.substr(0, whole.size() - 0x1000));
         },
         2, "register main module", "SampleBar.dll", "failed"},
        {"a main module whose registration uses COM", nullptr,
         [](const std::string& p) { CopyFileOrFail(FixtureFolder() + "com\\SampleBar.dll", p + "SampleBar.dll"); }, 0,
         "register main module", "SampleBar.dll", "ok"},
        {"a main module whose DLL lies beside the package only", nullptr,
         [](const std::string& p) {
             CopyFileOrFail(FixtureFolder() + "beside\\SampleBar.dll", p + "SampleBar.dll");
             CopyFileOrFail(FixtureFolder() + "neighbour\\neighbour.dll", p + "neighbour.dll");
         },
         2, "register main module", "SampleBar.dll", "failed: error 126"},
        {"=Register", [](std::string& ini) { ReplaceIn(ini, "=register", "=Register"); }, nullptr, 1, "register",
         "SampleHelper.dll", "not registered: its FileList value \"Register\" is not register, exactly", false},
        {"register ; comment", [](std::string& ini) { ReplaceIn(ini, "=register", "=register ; comment"); }, nullptr, 1,
         "register", "SampleHelper.dll", "not registered: its FileList value \"register ; comment\"", false},
        {"a UTF-8 BarName", [](std::string& ini) { ReplaceIn(ini, "BarName=Sample Bar", "BarName=S\xC3\xA1mple"); },
         nullptr, 1, "register main module", "SampleBar.dll", "ok"},
    };
    for (const Case& c : cases) {
        std::string ini = sample;
        if (c.ini) c.ini(ini);
        const Outcomes outcomes = CheckAndInstall(ini, c.files, c.helperMarked);
        EXPECT_EQ(outcomes.checker, c.checker) << c.label;
        EXPECT_EQ(outcomes.checker == 2, outcomes.installFailed) << c.label << "\n" << outcomes.dialogs;
        EXPECT_TRUE(LogHas(outcomes.log, c.step, c.detail, c.outcome)) << c.label << "\n" << Printed(outcomes.log);
    }
}

}  // namespace
