#include <gtest/gtest.h>

#include <functional>

#include "package_check.h"
#include "package_test_files.h"
#include "pe_image.h"
#include "profile_text.h"

namespace {

ModuleSpec Built(std::uint16_t machine, std::vector<std::string> exports = {"DllRegisterServer", "DllUnregisterServer"}) {
    ModuleSpec spec;
    spec.machine = machine;
    spec.exports = std::move(exports);
    return spec;
}

std::string& Ini(PackageFiles& files) { return files["toolbar.ini"]; }

// `from` in toolbar.ini replaced by `to` (the text must be there).
void Replace(PackageFiles& files, const std::string& from, const std::string& to) {
    std::string& ini = Ini(files);
    const size_t at = ini.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ini.replace(at, from.size(), to);
}

std::vector<Finding> Check(const PackageFiles& files, CheckOptions options = {}) {
    return CheckPackage(ReaderOf(files), options);
}

std::string Listed(const std::vector<Finding>& findings) { return FormatFindings(findings); }

TEST(PackageCheck, TheSamplePackageIsClean) {
    const std::vector<Finding> findings = Check(SamplePackage());
    EXPECT_TRUE(findings.empty()) << Listed(findings);
    EXPECT_EQ(CheckExitCode(findings), 0);
}

// What the install itself puts where it is needed is no finding: the bundle's
// list and modules, which it copies from the package's Cache, and a DLL that
// FileList puts into Cache beside the module that needs it.
TEST(PackageCheck, WhatTheInstallPutsInPlaceIsNoFinding) {
    PackageFiles files = SamplePackage();
    Replace(files, "bundle.cfg=\r\nBundleHelper.dll=\r\n", "neighbour.dll=\r\n");
    files.erase("bundle.cfg");
    files.erase("BundleHelper.dll");
    ModuleSpec needing;
    needing.imports = {"neighbour.dll", "KERNEL32.dll"};
    files["SampleHelper.dll"] = MakeModuleImage(needing);
    files["neighbour.dll"] = MakeModuleImage({});
    const std::vector<Finding> findings = Check(files);
    EXPECT_TRUE(findings.empty()) << Listed(findings);
}

// Each case changes the sample package in one way that makers get wrong, and
// names the finding it must give: its severity, file, line, key and a piece
// of what it says.
TEST(PackageCheck, NamesFileKeyAndCauseOfEachMistake) {
    const std::string i64 = MakeModuleImage(Built(kMachineAmd64));
    const std::string whole = MakeModuleImage({});
    const std::string cut = whole.substr(0, whole.size() - 1);
    ModuleSpec needing;
    needing.imports = {"KERNEL32.dll", "neighbour.dll"};
    const std::string needsNeighbour = MakeModuleImage(needing);
    const struct {
        const char* label;
        std::function<void(PackageFiles&)> change;
        Severity severity;
        const char* file;
        int line;
        const char* key;
        const char* says;
    } cases[] = {
        {"FileList file missing", [](PackageFiles& f) { f.erase("logo.ico"); }, Severity::Error, "toolbar.ini", 11,
         "[FileList] logo.ico", "logo.ico is not in the package"},
        {"FileList file in a subfolder",
         [](PackageFiles& f) { Replace(f, "logo.ico=", "sub\\helper.dll="); f["sub\\helper.dll"] = "x"; },
         Severity::Error, "toolbar.ini", 11, "[FileList] sub\\helper.dll", "not one plain file name (it holds a path separator)"},
        {"FileList name leading out", [](PackageFiles& f) { Replace(f, "logo.ico=", "..\\logo.ico="); },
         Severity::Error, "toolbar.ini", 11, "[FileList] ..\\logo.ico", "not one plain file name"},
        {"no DllName", [](PackageFiles& f) { Replace(f, "DllName=SampleBar.dll\r\n", ""); }, Severity::Error,
         "toolbar.ini", 0, "[Main] DllName", "\"Cannot copy 9\""},
        {"DllName with a typo", [](PackageFiles& f) { Replace(f, "DllName=SampleBar.dll", "DllName=SampleBr.dll"); },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "SampleBr.dll is not in the package"},
        {"64-bit main module", [&](PackageFiles& f) { f["SampleBar.dll"] = i64; }, Severity::Error, "toolbar.ini", 5,
         "[Main] DllName", "64-bit x64 module in a package of the 32-bit x86 setup program: the setup program cannot load"},
        {"64-bit module marked register", [&](PackageFiles& f) { f["SampleHelper.dll"] = i64; }, Severity::Error,
         "toolbar.ini", 13, "[FileList] SampleHelper.dll", "browser never loads it"},
        {"main module without DllRegisterServer",
         [](PackageFiles& f) { f["SampleBar.dll"] = MakeModuleImage(Built(kMachineI386, {"DllUnregisterServer"})); },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "exports no DllRegisterServer"},
        {"registered module without DllUnregisterServer",
         [](PackageFiles& f) { f["SampleHelper.dll"] = MakeModuleImage(Built(kMachineI386, {"DllRegisterServer"})); },
         Severity::Error, "toolbar.ini", 13, "[FileList] SampleHelper.dll", "cannot be removed"},
        {"decorated entry point",
         [](PackageFiles& f) { f["SampleBar.dll"] = MakeModuleImage(Built(kMachineI386, {"DllRegisterServer@0", "DllUnregisterServer@0"})); },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "exports no DllRegisterServer"},
        {"main module that is a program", [](PackageFiles& f) { ModuleSpec program;
                                         program.dll = false;
                                         f["SampleBar.dll"] = MakeModuleImage(program); },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "not a DLL"},
        {"main module that is no PE file", [](PackageFiles& f) { f["SampleBar.dll"] = "MZ but nothing else"; },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "no PE header"},
        {"=Register", [](PackageFiles& f) { Replace(f, "=register", "=Register"); }, Severity::Warning, "toolbar.ini",
         13, "[FileList] SampleHelper.dll", "\"Register\" is not register, exactly"},
        {"register with a comment", [](PackageFiles& f) { Replace(f, "=register", "=register ; comment"); },
         Severity::Warning, "toolbar.ini", 13, "[FileList] SampleHelper.dll", "\"register ; comment\""},
        {"module key with a folder", [](PackageFiles& f) { Replace(f, "ModuleKey=SampleBar", "ModuleKey=Sample\\Bar"); },
         Severity::Error, "toolbar.ini", 2, "[Main] ModuleKey", "not one plain folder name (it holds a path separator)"},
        {"module key that is a device", [](PackageFiles& f) { Replace(f, "ModuleKey=SampleBar", "ModuleKey=NUL"); },
         Severity::Error, "toolbar.ini", 2, "[Main] ModuleKey", "not one plain folder name (it is a device name)"},
        {"module key with a trailing dot", [](PackageFiles& f) { Replace(f, "ModuleKey=SampleBar", "ModuleKey=SampleBar."); },
         Severity::Error, "toolbar.ini", 2, "[Main] ModuleKey", "not one plain folder name"},
        {"module key in the form of a short name", [](PackageFiles& f) { Replace(f, "ModuleKey=SampleBar", "ModuleKey=SAMPLE~1"); },
         Severity::Error, "toolbar.ini", 2, "[Main] ModuleKey", "not one plain folder name"},
        {"no module key", [](PackageFiles& f) { Replace(f, "ModuleKey=SampleBar", "ModuleKey="); }, Severity::Error,
         "toolbar.ini", 2, "[Main] ModuleKey", "Cannot start installation process!"},
        {"no BarName", [](PackageFiles& f) { Replace(f, "BarName=Sample Bar\r\n", ""); }, Severity::Error,
         "toolbar.ini", 0, "[Main] BarName", "Cannot start installation process!"},
        {"UTF-8 BarName", [](PackageFiles& f) { Replace(f, "BarName=Sample Bar", "BarName=S\xC3\xA1mple B\xC3\xA4r"); },
         Severity::Warning, "toolbar.ini", 3, "[Main] BarName", "shows \"BarName=S\xC3\x83\xC2\xA1mple B\xC3\x83\xC2\xA4r\""},
        {"UTF-8 mark before [Main]", [](PackageFiles& f) { Ini(f).insert(0, "\xEF\xBB\xBF"); }, Severity::Error,
         "toolbar.ini", 1, "[Main]", "byte-order mark"},
        {"key given twice", [](PackageFiles& f) { Replace(f, "DllVer=3\r\n", "DllVer=3\r\nDLLVER=4\r\n"); },
         Severity::Warning, "toolbar.ini", 5, "[Main] DLLVER", "reads only line 4"},
        {"key misspelt", [](PackageFiles& f) { Replace(f, "MenuName", "MenuNmae"); }, Severity::Warning, "toolbar.ini",
         6, "[Main] MenuNmae", "reads no such key"},
        {"DllVer not a number", [](PackageFiles& f) { Replace(f, "DllVer=3", "DllVer=3.1"); }, Severity::Warning,
         "toolbar.ini", 4, "[Main] DllVer", "compares it as 1"},
        {"page without a scheme", [](PackageFiles& f) { Replace(f, "http://www.example.test", "www.example.test"); },
         Severity::Warning, "toolbar.ini", 7, "[Main] InstalledPage", "not an http:// or https:// address"},
        {"confirmation with \\n", [](PackageFiles& f) { Replace(f, "Remove Sample", "Remove\\nSample"); },
         Severity::Warning, "toolbar.ini", 8, "[Main] UninstallPrompt", "read no escapes"},
        {"bundle module missing from Cache and FileList",
         [](PackageFiles& f) { f.erase("Cache\\BundleHelper.dll"); Replace(f, "BundleHelper.dll=\r\n", ""); },
         Severity::Error, "Cache\\bundle.cfg", 1, "BundleHelper.dll", "Cache\\BundleHelper.dll is not in the package"},
        {"bundle module that FileList brings, cut short", [&](PackageFiles& f) { f["BundleHelper.dll"] = cut; },
         Severity::Error, "Cache\\bundle.cfg", 1, "BundleHelper.dll", "BundleHelper.dll: its section .data ends at byte"},
        {"main module cut short", [&](PackageFiles& f) { f["SampleBar.dll"] = cut; }, Severity::Error, "toolbar.ini", 5,
         "[Main] DllName", "past the end of the file"},
        {"main module whose DLL lies beside the package only",
         [&](PackageFiles& f) { f["SampleBar.dll"] = needsNeighbour; f["neighbour.dll"] = f["SampleHelper.dll"]; },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "needs neighbour.dll, which lies in the package folder"},
        {"main module whose DLL FileList puts into Cache",
         [&](PackageFiles& f) { f["SampleBar.dll"] = needsNeighbour; f["neighbour.dll"] = f["SampleHelper.dll"];
                                Replace(f, "logo.ico=", "neighbour.dll=\r\nlogo.ico="); },
         Severity::Error, "toolbar.ini", 5, "[Main] DllName", "not beside SampleBar.dll in the install folder"},
        {"module marked register whose DLL is not in FileList",
         [&](PackageFiles& f) { f["SampleHelper.dll"] = needsNeighbour; f["neighbour.dll"] = f["SampleBar.dll"]; },
         Severity::Error, "toolbar.ini", 13, "[FileList] SampleHelper.dll", "needs neighbour.dll"},
        {"bundle module of the other bitness", [&](PackageFiles& f) { f["BundleHelper.dll"] = i64; },
         Severity::Error, "Cache\\bundle.cfg", 1, "BundleHelper.dll", "browser never loads it"},
        {"another bundle list in FileList", [](PackageFiles& f) { f["bundle.cfg"] = "Other.dll=-\r\n"; },
         Severity::Warning, "Cache\\bundle.cfg", 0, "", "the uninstall undoes that list's lines"},
        {"bundle template with /S", [](PackageFiles& f) { f["Cache\\bundle.cfg"] = "BundleHelper.dll=regsvr32.exe /S \"%s\"\r\n"; },
         Severity::Warning, "Cache\\bundle.cfg", 1, "BundleHelper.dll", "the uninstall does not undo it"},
        {"bundle template with six %s",
         [](PackageFiles& f) { f["Cache\\bundle.cfg"] = "readme.txt=-\r\nBundleHelper.dll=tool %s %s %s %s %s %s\r\n"; },
         Severity::Error, "Cache\\bundle.cfg", 2, "BundleHelper.dll", "cannot be made"},
        {"bundle template with %d", [](PackageFiles& f) { f["Cache\\bundle.cfg"] = "BundleHelper.dll=tool %d\r\n"; },
         Severity::Error, "Cache\\bundle.cfg", 1, "BundleHelper.dll", "cannot be made"},
        {"scanner without a version resource", [](PackageFiles& f) { f["tivra.dll"] = MakeModuleImage({}); },
         Severity::Warning, "toolbar.ini", 12, "[FileList] tivra.dll", "no version resource"},
        {"scanner not in FileList", [](PackageFiles& f) { Replace(f, "tivra.dll=\r\n", ""); }, Severity::Warning,
         "tivra.dll", 0, "", "not in [FileList]"},
        {"fallback password not in stored form",
         [](PackageFiles& f) { Ini(f) += "[Settings]\r\nFallbackPass=quillon\r\n"; }, Severity::Error, "toolbar.ini",
         17, "[Settings] FallbackPass", "does not decode"},
        {"log file that names no file", [](PackageFiles& f) { Ini(f) += "[Settings]\r\nLogFile=C:x.log\r\n"; },
         Severity::Warning, "toolbar.ini", 17, "[Settings] LogFile", "no log is written"},
        {"password server without a host", [](PackageFiles& f) { Ini(f) += "[Settings]\r\nPasswordServer=https:///x\r\n"; },
         Severity::Warning, "toolbar.ini", 17, "[Settings] PasswordServer", "names no host"},
        {"section given twice", [](PackageFiles& f) { Ini(f) += "[Main]\r\nPublisher=Me\r\n"; }, Severity::Warning,
         "toolbar.ini", 16, "[Main]", "given twice"},
    };
    for (const auto& c : cases) {
        PackageFiles files = SamplePackage();
        c.change(files);
        const std::vector<Finding> findings = Check(files);
        bool found = false;
        for (const Finding& f : findings)
            found = found || (f.severity == c.severity && f.file == c.file && f.line == c.line && f.key == c.key &&
                              f.problem.find(c.says) != std::string::npos && !f.remedy.empty());
        EXPECT_TRUE(found) << c.label << ":\n" << Listed(findings);
        EXPECT_EQ(CheckExitCode(findings), c.severity == Severity::Error ? 2 : 1) << c.label << ":\n" << Listed(findings);
    }
}

TEST(PackageCheck, TakesTheMachineOfTheSetupProgramInThePackage) {
    PackageFiles files = SamplePackage();
    const std::string i64 = MakeModuleImage(Built(kMachineAmd64));
    for (const char* name : {"SampleBar.dll", "SampleHelper.dll", "BundleHelper.dll", "Cache\\BundleHelper.dll"})
        files[name] = i64;
    ModuleSpec scanner = Built(kMachineAmd64);
    scanner.versionMs = 0x20000;
    scanner.versionLs = 1;
    files["tivra.dll"] = MakeModuleImage(scanner);
    CheckOptions wide;
    wide.machine = kMachineAmd64;
    EXPECT_EQ(CheckExitCode(Check(files, wide)), 0) << Listed(Check(files, wide));
    EXPECT_EQ(CheckExitCode(Check(files)), 2);
    ModuleSpec program = Built(kMachineAmd64, {});
    program.dll = false;
    files["uninstall.exe"] = MakeModuleImage(program);
    EXPECT_EQ(CheckExitCode(Check(files)), 0) << Listed(Check(files));
}

TEST(PackageCheck, ReadsToolbarIniAsTheProfileFunctionsDo) {
    // UTF-16 LE with its mark, quotes around a value, blanks around keys and
    // values, keys in any case, a comment line, lines ending in LF alone.
    const std::string text = "; the package\n[main]\n  moduleKEY = \"SampleBar\" \nBarName='Sample Bar'\n"
                             "DllName=SampleBar.dll\n[FILELIST]\nSampleHelper.dll=\"register\"\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : text) utf16 += std::string{c, '\0'};
    for (const std::string& bytes : {text, utf16}) {
        const ProfileText ini = ReadProfileText(bytes);
        EXPECT_EQ(ReadProfileValue(ini, "Main", "ModuleKey"), "SampleBar");
        EXPECT_EQ(ReadProfileValue(ini, "Main", "BarName"), "Sample Bar");
        EXPECT_EQ(ReadProfileValue(ini, "FileList", "samplehelper.dll"), "register");
        EXPECT_EQ(ReadProfileValue(ini, "Main", "InstallPrompt"), std::nullopt);
        EXPECT_EQ(FindProfileLine(ini, "Main", "DllName")->number, 5);
    }
    PackageFiles ansi = SamplePackage(), wide = SamplePackage();
    ansi["toolbar.ini"] = text;
    wide["toolbar.ini"] = utf16;
    EXPECT_EQ(Listed(Check(wide)), Listed(Check(ansi)));

    // A value reads as its first 2047 characters; the key list holds the
    // names that end before its 16,384th character.
    const ProfileText longValue = ReadProfileText("[Main]\nBarName=" + std::string(3000, 'b') + "\n");
    EXPECT_EQ(ReadProfileValue(longValue, "Main", "BarName")->size(), 2047u);
    std::string many = "[FileList]\n";
    for (int k = 0; k < 2000; ++k) many += "file" + std::to_string(10000 + k) + ".x=\n";  // 12 characters with its zero
    EXPECT_EQ(ListProfileKeys(ReadProfileText(many), "FileList").size(), 16383u / 12u);
}

TEST(PeImage, ReadsMachineKindExportsAndVersion) {
    ModuleSpec spec = Built(kMachineAmd64, {"DllRegisterServer", "Other"});
    spec.versionMs = 0x00060000;
    spec.versionLs = 0x0B540884;
    const std::optional<PeImage> image = ReadPeImage(MakeModuleImage(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->machine, kMachineAmd64);
    EXPECT_TRUE(image->wide);
    EXPECT_TRUE(image->isDll);
    EXPECT_EQ(image->exportNames, (std::vector<std::string>{"DllRegisterServer", "Other"}));
    ASSERT_TRUE(image->fileVersion);
    EXPECT_EQ(image->fileVersion->mostSignificant, 0x00060000u);
    EXPECT_EQ(image->fileVersion->leastSignificant, 0x0B540884u);

    const std::string whole = MakeModuleImage({});
    // Cut anywhere, the headers give no image or one without what was cut.
    for (size_t length = 0; length < whole.size(); length += 7) {
        const std::optional<PeImage> cut = ReadPeImage(whole.substr(0, length));
        if (cut) {
            EXPECT_LE(cut->exportNames.size(), 2u);
        }
    }
    EXPECT_FALSE(ReadPeImage(whole.substr(0, 0x100)) && ReadPeImage(whole.substr(0, 0x100))->exportNames.size() == 2);
    EXPECT_FALSE(ReadPeImage("MZ" + std::string(100, '\0')));
    EXPECT_EQ(MachineName(0x01C4), "machine 0x01C4");
}

TEST(PeImage, ReadsTheImportedDlls) {
    ModuleSpec spec;
    spec.imports = {"KERNEL32.dll", "neighbour.dll"};
    const std::optional<PeImage> image = ReadPeImage(MakeModuleImage(spec));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->importedDlls, spec.imports);
    EXPECT_EQ(image->loaderRefusal, "");
    EXPECT_EQ(ReadPeImage(MakeModuleImage({}))->importedDlls, std::vector<std::string>{});
}

// What the loader refuses although the headers read: the file cut short
// anywhere in its section's data, headers longer than the file, a section
// beyond the image's size.
TEST(PeImage, TellsWhyTheLoaderRefusesAnImage) {
    const std::string whole = MakeModuleImage({});
    ASSERT_EQ(ReadPeImage(whole)->loaderRefusal, "");
    const size_t sectionOffset = 0x200;
    for (size_t length = sectionOffset; length < whole.size(); length += 0x40) {
        const std::optional<PeImage> cut = ReadPeImage(whole.substr(0, length));
        ASSERT_TRUE(cut) << length;
        EXPECT_EQ(cut->loaderRefusal, "its section .data ends at byte " + std::to_string(whole.size()) +
                                          ", past the end of the file (" + std::to_string(length) +
                                          " bytes): the file is cut short") << length;
    }
    // The optional header (PE32, at 0x58): SizeOfImage at +56, SizeOfHeaders at +60.
    const auto with32 = [&](size_t at, std::uint32_t value) {
        std::string bytes = whole;
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
        return ReadPeImage(bytes)->loaderRefusal;
    };
    EXPECT_NE(with32(0x58 + 60, static_cast<std::uint32_t>(whole.size() + 1)).find("its headers (SizeOfHeaders"),
              std::string::npos);
    EXPECT_EQ(with32(0x58 + 60, static_cast<std::uint32_t>(whole.size())), "");
    EXPECT_NE(with32(0x58 + 56, 0x1000).find("lies beyond the image's size (SizeOfImage 4096)"), std::string::npos);
}

TEST(PackageCheck, PrintsOneLinePerFindingAndJson) {
    const std::vector<Finding> findings = {
        {Severity::Error, "toolbar.ini", 5, "[Main] DllName", "x \"y\" \\ z", "do it"},
        {Severity::Warning, "tivra.dll", 0, "", "w", "v"},
    };
    EXPECT_EQ(FormatFindings(findings),
              "toolbar.ini:5: error: [Main] DllName: x \"y\" \\ z. Do: do it.\n"
              "tivra.dll: warning: w. Do: v.\n");
    EXPECT_EQ(FormatFindingsJson(findings),
              "{\"errors\":1,\"warnings\":1,\"findings\":[{\"severity\":\"error\",\"file\":\"toolbar.ini\",\"line\":5,"
              "\"key\":\"[Main] DllName\",\"problem\":\"x \\\"y\\\" \\\\ z\",\"remedy\":\"do it\"},{\"severity\":"
              "\"warning\",\"file\":\"tivra.dll\",\"line\":0,\"key\":\"\",\"problem\":\"w\",\"remedy\":\"v\"}]}\n");
    EXPECT_EQ(CheckExitCode({findings[1]}), 1);
}

}  // namespace
