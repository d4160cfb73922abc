// The one setup file a parent downloads (package-make's output: the setup
// stub, the package's archive, its trailer), run under Wine as a parent or an
// administrator runs it: made by package-make.exe here, by the Linux
// package-make and signed (make-setup-files.sh, before this test), it installs
// exactly what the package's uninstall.exe -install installs from the folder;
// -silent and the install's exit codes pass through; a damaged or cut file
// says so and installs nothing; nothing planted beside it loads; the folder it
// extracts into is for SYSTEM and Administrators alone, and gone after.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "install_helpers.h"
#include "log_reader.h"
#include "private_folder.h"

using namespace harness;
using namespace harness::sample_package;

namespace {

const char kDamaged[] = "The setup file is damaged. Download it again.";
const char kDownloads[] = "C:\\tests\\setup-file-downloads\\";
const char kSetupFileName[] = "SampleBarSetup.exe";
const char kWindowsTemp[] = "C:\\windows\\temp\\";
const char kPrivatePrefix[] = "KestrovaSetup-";
const char kPassword[] = "setup-file";
const int kDamagedExit = 20;

// A folder as a command-line argument: without its last "\\", which would
// take the closing quote for part of it.
std::string FolderArgument(const std::string& folder) { return Quote(folder.substr(0, folder.find_last_not_of('\\') + 1)); }

std::string InstalledTools() { return BuildFolder() + "installed\\"; }
std::string MadeSetupFiles() { return BuildFolder() + "setup-files\\"; }

// The private folders under %SystemRoot%\Temp now.
std::vector<std::string> PrivateFolders() {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((std::string(kWindowsTemp) + kPrivatePrefix + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do found.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// What an install leaves: the install folder's files and every value of the
// keys it writes, with type and bytes; `packageFolder` (unless "") in a value reads "<package>".
std::vector<std::string> Footprint(const std::string& packageFolder) {
    std::vector<std::string> left;
    for (const std::string& file : ListTree(kInstallFolder)) left.push_back("file " + file);
    const std::pair<HKEY, std::string> keys[] = {
        {HKEY_CURRENT_USER, kBaseKey},
        {HKEY_LOCAL_MACHINE, kUninstallEntry},
        {HKEY_CLASSES_ROOT, kToolbarClassKey},
        {HKEY_CLASSES_ROOT, kToolbarClassKey + "\\InprocServer32"},
        {HKEY_CLASSES_ROOT, std::string("tivra\\") + kModuleKey},
        {HKEY_CURRENT_USER, "Software\\KestrovaFixture\\Registered"},
    };
    for (const auto& [root, key] : keys)
        for (const std::string& name : RegValueNames(root, key)) {
            std::string data = GetRegValue(root, key, name)->data;
            for (size_t at; !packageFolder.empty() && (at = data.find(packageFolder)) != std::string::npos;) data.replace(at, packageFolder.size(), "<package>");
            for (char& c : data)
                if (c == '\0') c = '|';
            left.push_back(key + "\\" + name + " = " + data);
        }
    return left;
}

bool Installed() { return FolderExists(kInstallFolder) || RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry); }

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The fakes' traces in `folder`: "<name>.loaded", "<name>.ran".
std::vector<std::string> Traces(const std::string& folder) {
    std::vector<std::string> traces;
    for (const std::string& entry : ListTree(folder)) {
        const std::string_view name = entry;
        if (name.ends_with(".loaded") || name.ends_with(".ran")) traces.push_back(LowerAscii(entry));
    }
    return traces;
}

// Who may do what under `descriptor`, as the system reads it: "protected"
// when nothing is inherited from above, then "<SID> allowed <mask> <inheritance>".
std::vector<std::string> AccessRules(PSECURITY_DESCRIPTOR descriptor) {
    std::vector<std::string> rules;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return {"unreadable"};
    if (control & SE_DACL_PROTECTED) rules.push_back("protected");
    if (!present || !dacl) rules.push_back("no access list: everyone may do anything");
    for (DWORD k = 0; dacl && k < dacl->AceCount; ++k) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, k, reinterpret_cast<void**>(&ace))) continue;
        const auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        char* sid = nullptr;
        ConvertSidToStringSidA(const_cast<DWORD*>(&allowed->SidStart), &sid);
        char mask[16];
        wsprintfA(mask, "%08lx", allowed->Mask);
        rules.push_back(std::string(sid ? sid : "?") + (ace->AceType == ACCESS_ALLOWED_ACE_TYPE ? " allowed " : " other ") +
                        mask + ((ace->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
                                        (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
                                    ? " to all inside"
                                    : ""));
        LocalFree(sid);
    }
    return rules;
}

class SetupFile : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        browser_ = StageRecorder("setup-file-browser");
        SetRegString(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", Quote(browser_ + "recorder.exe") + " -nohome");
        package_ = StagePackage("setup-file-package");
        MakeFolders(kDownloads);
    }

    void TearDown() override {
        CleanUp();
        RemoveTree("C:\\tests\\setup-file-browser");
        RemoveTree("C:\\tests\\setup-file-package");
    }

    static void CleanUp() {
        EXPECT_TRUE(OwnedProgramsEnded());
        RemoveSamplePackageInstall();
        RemoveTree(kDownloads);
    }

    // Makes `package` into a setup file with the installed package-make.exe,
    // which takes the setup-stub.exe beside it: its exit code.
    static DWORD Make(const std::string& package, const std::string& setupFile, const std::string& outputFile = "") {
        std::string command = Quote(InstalledTools() + "package-make.exe") + " " + FolderArgument(package) + " " + Quote(setupFile);
        if (!outputFile.empty())
            command = "C:\\windows\\system32\\cmd.exe /c \"" + command + " > " + Quote(outputFile) + "\"";
        const RunResult made = RunProgram(command, nullptr, 120000);
        EXPECT_TRUE(made.started && !made.timedOut) << command;
        return made.exitCode;
    }

    // The setup file in the downloads folder, made here from the staged package.
    std::string MadeHere() {
        const std::string setupFile = std::string(kDownloads) + kSetupFileName;
        EXPECT_EQ(Make(package_, setupFile), 0u);
        return setupFile;
    }

    // A copy of a setup file made before the test in the downloads folder.
    static std::string Downloaded(const std::string& kind) {
        const std::string setupFile = std::string(kDownloads) + kSetupFileName;
        CopyFileOrFail(MadeSetupFiles() + kind + "\\" + kSetupFileName, setupFile);
        return setupFile;
    }

    // Runs the setup file with `arguments`, answering each dialog with `handler`
    // (by default each is recorded and closed), in its own folder.
    static RunResult Run(const std::string& setupFile, const std::string& arguments, DialogHandler handler = PressInTurn({})) {
        const RunResult run = RunProgram(Quote(setupFile) + arguments, handler, 120000, kDownloads, true);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut) << run.hang;
        EXPECT_TRUE(OwnedProgramsEnded("what the install started"));
        return run;
    }

    std::string package_;
    std::string browser_;
    SavedRegistryValue savedBrowser_{HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", ""};
};

// Made by package-make.exe (cabinet.dll's compression), by the Linux
// package-make (libgcab) and signed, the setup file opened as a parent opens
// it installs what the package's uninstall.exe -install does from the folder:
// the same files, registry entries, registrations and entry in the list, and
// the same page. It shows nothing of its own, and its folder is gone after.
TEST_F(SetupFile, InstallsWhatTheFolderInstallsWhoeverMadeIt) {
    const RunResult fromFolder = Run(package_ + "uninstall.exe", " -install");
    ASSERT_EQ(fromFolder.exitCode, 0u);
    ASSERT_TRUE(WaitUntil("the page", [&] { return !RecordedLines(browser_).empty(); }));
    const std::vector<std::string> expected = Footprint(package_);
    const std::vector<std::string> page = RecordedLines(browser_);
    ASSERT_FALSE(expected.empty());
    for (const std::string& file : kInstalledFiles) EXPECT_NE(std::find(expected.begin(), expected.end(), "file " + file), expected.end());

    for (const char* maker : {"package-make.exe", "native", "signed"}) {
        SCOPED_TRACE(maker);
        RemoveSamplePackageInstall();
        DeleteFileA((browser_ + "recorder.log").c_str());
        const std::string setupFile = std::string(maker) == "package-make.exe" ? MadeHere() : Downloaded(maker);
        const std::vector<std::string> before = PrivateFolders();
        const RunResult run = Run(setupFile, "");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        EXPECT_TRUE(WaitUntil("the page", [&] { return !RecordedLines(browser_).empty(); }));
        EXPECT_EQ(RecordedLines(browser_), page);
        // Nothing of the install names the folder the setup file extracted into
        // (the bundle's modules too are registered from the install folder).
        const std::vector<std::string> left = Footprint("");
        for (const std::string& line : left)
            EXPECT_EQ(LowerAscii(line).find(LowerAscii(kPrivatePrefix)), std::string::npos) << "names the extraction folder: " << line;
        for (const std::string& line : left)
            EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << "not from the folder: " << line;
        for (const std::string& line : expected)
            EXPECT_NE(std::find(left.begin(), left.end(), line), left.end()) << "not from the setup file: " << line;
        EXPECT_EQ(PrivateFolders(), before) << "the extraction folder is left";
    }
}

// -silent and -log reach the install (a relative log path is the setup
// file's folder's), and the install's exit code is the setup file's: with
// -silent its own codes, without it 0 after the install's warning.
TEST_F(SetupFile, PassesSilentAndTheInstallsExitCodesThrough) {
    const std::string setupFile = Downloaded("native");
    MakeFolders(std::string(kDownloads) + "logs");
    const struct {
        const char* label;
        std::function<void()> arrange;
        DWORD exitCode;
    } cases[] = {
        {"installed", [] {}, 0},
        {"the install folder is a file", [] { WriteFileBytes(kInstallFolder.substr(0, kInstallFolder.size() - 1), "x"); }, 11},
        {"another program's files in the install folder",
         [] {
             MakeFolders(kInstallFolder);
             WriteFileBytes(kInstallFolder + "other-program.exe", "MZ");
         },
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveSamplePackageInstall();
        DeleteFileA(kInstallFolder.substr(0, kInstallFolder.size() - 1).c_str());
        c.arrange();
        const std::string log = std::string(kDownloads) + "logs\\setup.log";
        DeleteFileA(log.c_str());
        const RunResult silent = Run(setupFile, " -silent -log \"logs\\setup.log\"");
        EXPECT_EQ(silent.exitCode, c.exitCode);
        EXPECT_TRUE(silent.dialogs.empty()) << silent.dialogs.front().ToString();
        const std::string text = ReadFileBytes(log).value_or("");
        EXPECT_NE(text.find("| -install | exit code | " + std::to_string(c.exitCode) + " |"), std::string::npos) << text;
        EXPECT_NE(text.find("-install -silent -log \"" + log + "\" | exit code " + std::to_string(c.exitCode)),
                  std::string::npos) << text;
    }
    // Shown: the install's warning, answered; the install then ends with 0.
    const RunResult shown = Run(setupFile, "");
    EXPECT_EQ(shown.exitCode, 0u);
    ASSERT_EQ(shown.dialogs.size(), 1u);
    EXPECT_NE(shown.dialogs[0].text.find(kInstallFolder.substr(0, kInstallFolder.size() - 1)), std::string::npos)
        << shown.dialogs[0].ToString();
    RemoveTree(kInstallFolder);
}

// One byte changed in the archive, the trailer or the file cut short
// anywhere: the setup file says it is damaged (with -silent only its exit
// code and the log), extracts nothing and installs nothing.
TEST_F(SetupFile, ADamagedOrCutFileSaysSoAndInstallsNothing) {
    const std::string made = ReadFileBytes(Downloaded("native")).value();
    const size_t trailer = made.rfind("KSFXARC1");
    ASSERT_NE(trailer, std::string::npos);
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"a byte of the archive changed", [&] { std::string b = made; b[trailer / 2 + 7] ^= 0x01; return b; }()},
        {"a byte of the digest changed", [&] { std::string b = made; b[trailer + 40] ^= 0x80; return b; }()},
        {"cut short by one byte", made.substr(0, made.size() - 1)},
        {"cut in its archive", made.substr(0, trailer / 2)},
        {"nothing but the stub", made.substr(0, static_cast<unsigned char>(made[trailer + 8]) |
                                                    static_cast<unsigned char>(made[trailer + 9]) << 8 |
                                                    static_cast<unsigned char>(made[trailer + 10]) << 16)},
    };
    const Dialog damaged = Box("Setup", kDamaged, Icon::Warning, {IDOK});
    const std::vector<std::string> before = PrivateFolders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string setupFile = std::string(kDownloads) + "Damaged.exe";
        WriteFileBytes(setupFile, c.bytes);
        const RunResult shown = Run(setupFile, "", PressInTurn({IDOK}));
        EXPECT_EQ(shown.exitCode, static_cast<DWORD>(kDamagedExit));
        EXPECT_EQ(shown.dialogs, std::vector<Dialog>{damaged});
        const RunResult silent = Run(setupFile, " -silent -log damaged.log");
        EXPECT_EQ(silent.exitCode, static_cast<DWORD>(kDamagedExit));
        EXPECT_TRUE(silent.dialogs.empty()) << silent.dialogs.front().ToString();
        const std::string log = ReadFileBytes(std::string(kDownloads) + "damaged.log").value_or("");
        EXPECT_NE(log.find("| setup file | archive | " + setupFile + " | damaged: "), std::string::npos) << log;
        EXPECT_EQ(log.find("-install"), std::string::npos) << log;
        DeleteFileA((std::string(kDownloads) + "damaged.log").c_str());
        EXPECT_EQ(PrivateFolders(), before);
        EXPECT_FALSE(Installed());
    }
}

// A cabinet.dll, a version.dll and a wininet.dll beside the setup file and in
// its working folder, preferred by Wine as Windows prefers any DLL that is not
// a known DLL, and a regsvr32.exe there: none is loaded or started while the
// setup file installs, nor while it says that it is damaged (Wine's own
// user32.dll imports version.dll: the stub loads user32.dll for its message
// alone, once its DLL search is restricted).
TEST_F(SetupFile, NothingPlantedBesideItIsLoadedOrStarted) {
    const std::string setupFile = Downloaded("native");
    const std::string working = FreshFolder("setup-file-working-folder");
    const char kOverrides[] = "Software\\Wine\\DllOverrides";
    SavedRegistryValue cabinetOverride{HKEY_CURRENT_USER, kOverrides, "cabinet"};
    SavedRegistryValue wininetOverride{HKEY_CURRENT_USER, kOverrides, "wininet"};
    SavedRegistryValue versionOverride{HKEY_CURRENT_USER, kOverrides, "version"};
    for (const char* dll : {"cabinet", "version", "wininet"}) SetRegString(HKEY_CURRENT_USER, kOverrides, dll, "native,builtin");
    for (const std::string& folder : {std::string(kDownloads), working})
        for (const char* file : {"cabinet.dll", "version.dll", "wininet.dll", "regsvr32.exe"})
            CopyFileOrFail(FixtureFolder() + "planted\\" + file, folder + file);

    const RunResult run = RunProgram(Quote(setupFile) + " -silent", nullptr, 120000, working);
    ASSERT_TRUE(run.started && !run.timedOut) << run.hang;
    EXPECT_TRUE(OwnedProgramsEnded());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(FileExists(kInstallFolder + "uninstall.exe"));
    // The system's regsvr32.exe registered the FileList module (the fake registers nothing).
    EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, "Software\\KestrovaFixture\\Registered", "SampleHelper.dll"));
    // Damaged: the warning box, answered.
    std::string damaged = ReadFileBytes(setupFile).value();
    damaged[damaged.size() / 2] ^= 0x01;
    WriteFileBytes(std::string(kDownloads) + "Damaged.exe", damaged);
    const RunResult refused = RunProgram(Quote(std::string(kDownloads) + "Damaged.exe"), PressInTurn({IDOK}), 60000, working);
    EXPECT_EQ(refused.exitCode, static_cast<DWORD>(kDamagedExit));
    EXPECT_EQ(refused.dialogs.size(), 1u);
    for (const std::string& folder : {std::string(kDownloads), working}) EXPECT_EQ(Traces(folder), std::vector<std::string>{}) << folder;
    RemoveTree(working);
}

// While the install runs (its question is up), the extraction folder is one
// new folder of %SystemRoot%\Temp with an unguessable name; once the install
// ends, it is gone. Its access, as the system reads the descriptor it is made
// with: full control for SYSTEM and Administrators alone, nothing inherited
// from %SystemRoot%\Temp, everything inside inheriting it. (Wine keeps no
// access list of a file or folder: read back from the folder it shows Wine's
// own default, so that the folder has the access it is made with, and that the
// system enforces it, rests on Windows' documentation.)
TEST_F(SetupFile, ExtractsIntoAFolderForAdministratorsAloneAndRemovesIt) {
    const UniqueSecurityDescriptor access = PrivateFolderAccess();
    ASSERT_TRUE(access);
    EXPECT_EQ(AccessRules(access.get()), (std::vector<std::string>{"protected", "S-1-5-18 allowed 001f01ff to all inside",
                                                                    "S-1-5-32-544 allowed 001f01ff to all inside"}));

    WritePrivateProfileStringA("Main", "InstallPrompt", "Install the Sample Bar?", (package_ + "toolbar.ini").c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, (package_ + "toolbar.ini").c_str());
    const std::string setupFile = MadeHere();
    const std::vector<std::string> before = PrivateFolders();
    std::vector<std::string> during;
    bool extracted = false;
    const RunResult run = Run(setupFile, "", [&](const Dialog& dialog) {
        for (const std::string& name : PrivateFolders())
            if (std::find(before.begin(), before.end(), name) == before.end()) during.push_back(name);
        if (during.size() == 1) extracted = FileExists(kWindowsTemp + during[0] + "\\Cache\\bundle.cfg");
        PressButton(dialog.window, IDNO);
    });
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.dialogs.size(), 1u);
    EXPECT_EQ(run.dialogs[0].text, "Install the Sample Bar?");
    ASSERT_EQ(during.size(), 1u) << "one new folder while the install runs";
    EXPECT_TRUE(extracted);
    // "KestrovaSetup-" and 32 hexadecimal digits: 128 random bits.
    EXPECT_EQ(during[0].size(), std::string(kPrivatePrefix).size() + 32);
    EXPECT_EQ(during[0].find_first_not_of("0123456789abcdef", std::string(kPrivatePrefix).size()), std::string::npos);
    EXPECT_EQ(PrivateFolders(), before);
    EXPECT_FALSE(Installed());
}

// A package with errors is refused by package-make.exe with package-check's
// own lines and exit code 2, and no setup file is written.
TEST_F(SetupFile, APackageWithErrorsIsRefusedWithTheCheckersLines) {
    DeleteFileA((package_ + "SampleHelper.dll").c_str());
    const std::string setupFile = std::string(kDownloads) + kSetupFileName;
    const std::string made = std::string(kDownloads) + "made.txt";
    const std::string checked = std::string(kDownloads) + "checked.txt";
    EXPECT_EQ(Make(package_, setupFile, made), 2u);
    const RunResult check = RunProgram("C:\\windows\\system32\\cmd.exe /c \"" + Quote(InstalledTools() + "package-check.exe") +
                                           " " + FolderArgument(package_) + " > " + Quote(checked) + "\"",
                                       nullptr, 60000);
    EXPECT_EQ(check.exitCode, 2u);
    const std::string lines = ReadFileBytes(made).value_or("");
    EXPECT_NE(lines.find("error: [FileList] SampleHelper.dll"), std::string::npos) << lines;
    EXPECT_EQ(lines, ReadFileBytes(checked).value_or("-"));
    EXPECT_FALSE(FileExists(setupFile));
}

// After an install from the setup file, the parent's uninstall from the list
// of installed programs ends clean: the entry gone, every registration undone,
// and at the next start the install folder goes.
TEST_F(SetupFile, TheUninstallFromTheListAfterwardsEndsClean) {
    const RunResult install = Run(Downloaded("signed"), " -silent");
    ASSERT_EQ(install.exitCode, 0u);
    SetRegString(HKEY_LOCAL_MACHINE, std::string(kBaseKey) + "\\Options", "SuperPass", StoredValue(kPassword));
    const auto command = GetRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->find("KestrovaSetup-"), std::string::npos) << *command;
    const RunResult uninstall = RunProgram(*command, [](const Dialog& dialog) {
        if (dialog.caption == "Password Required") SetFirstEditText(dialog.window, kPassword);
        PressButton(dialog.window, dialog.caption == "Password Required" ? IDOK : IDYES);
    }, 60000);
    ASSERT_TRUE(uninstall.started && !uninstall.timedOut) << uninstall.hang;
    EXPECT_TRUE(OwnedProgramsEnded());
    ASSERT_EQ(uninstall.dialogs.size(), 2u) << "the password and the confirmation, nothing else";
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kToolbarClassKey));
    EXPECT_TRUE(RegValueNames(HKEY_CURRENT_USER, "Software\\KestrovaFixture\\Registered").empty());
    const RunResult boot = RunProgram("C:\\windows\\system32\\wineboot.exe -r", nullptr, 120000);
    ASSERT_TRUE(boot.started && !boot.timedOut);
    EXPECT_FALSE(FolderExists(kInstallFolder));
}

}  // namespace
