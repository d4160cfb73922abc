// The setup context: toolbar.ini, the values loaded from it and the derived folders and keys.
#include <gtest/gtest.h>

#include "context.h"
#include "harness.h"

using namespace harness;

namespace {

// The tests write small toolbar.ini files into a scratch folder, load them and compare the
// resulting values with literals. Where the Program Files and Common Files paths matter, a test
// first saves the two machine values under this key, then overwrites them, because the derived
// folders are read from there.
const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A fresh folder holding `ini` (none when empty).
std::string PrepareProgramFolder(const std::string& ini) {
    // One folder name serves all tests and every pass of a loop, so a case relies on nothing of an
    // earlier toolbar.ini being left in it.
    std::string folder = FreshFolder("environment");
    if (!ini.empty()) WriteFileBytes(folder + "toolbar.ini", ini);
    return folder;
}

// A command line whose program lies in `folder`.
CommandLine ProgramIn(const std::string& folder) { return CommandLine{{folder + "uninstall.exe", "-install"}}; }

// Restores a machine value that a test changes.
class SavedMachineValue {
public:
    // The old value is read here, so the object must exist before the test's first write to that
    // value. Only the pointer to the name is kept: the text must outlive the object, as a string
    // literal does.
    explicit SavedMachineValue(const char* name) : name_(name), saved_(GetRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, name)) {}
    ~SavedMachineValue() {
        // The stored type goes back with the data, since a test may change it to REG_EXPAND_SZ. A
        // value that did not exist before is deleted again. As a destructor, this also runs when a
        // failed ASSERT leaves the test early.
        if (saved_)
            SetRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, name_, saved_->type, saved_->data);
        else
            DeleteRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, name_);
    }

private:
    const char* name_;
    std::optional<RegValue> saved_;
};

TEST(LoadEnvironment, FillsTheSetupContextFromToolbarIni) {
    SavedMachineValue programFiles("ProgramFilesDir");
    SavedMachineValue commonFiles("CommonFilesDir");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", "C:\\Program Files\\Common Files");
    std::string folder = PrepareProgramFolder("[Main]\r\nmodulekey=SampleBar\r\nBarName=Sample Bar\r\n");
    const CommandLine commandLine{{folder + "uninstall.exe", "-uninstall", "-prompt"}};
    // The switches are parsed from the same arguments for an uninstall job: -prompt is given, so
    // prompt is set below, while noPage stays false.
    const std::optional<SetupContext> context =
        LoadEnvironment(commandLine, {Speech::Shown, ReadJobSwitches(Job::Uninstall, commandLine.arguments)});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->programFolder, folder);
    EXPECT_EQ(context->programFileName, "uninstall.exe");
    EXPECT_EQ(context->config.path, folder + "toolbar.ini");
    EXPECT_EQ(context->moduleKey, "SampleBar");  // keys are found whatever their case
    EXPECT_EQ(context->barName, "Sample Bar");
    EXPECT_EQ(context->installFolder, "C:\\Program Files\\SampleBar\\");
    EXPECT_EQ(context->commonFilesFolder, "C:\\Program Files\\Common Files");
    EXPECT_EQ(GetBaseKey(*context), "Software\\SampleBar");
    EXPECT_EQ(InstallCacheFolder(*context), "C:\\Program Files\\SampleBar\\Cache\\");
    // This cache follows the folder the program runs from, the one above the install folder; here
    // the two differ.
    EXPECT_EQ(ProgramCacheFolder(*context), folder + "Cache\\");
    // The pass phrase is the module key in upper case: SampleBar gives SAMPLEBAR.
    EXPECT_EQ(StoredValuePassPhrase(*context), "SAMPLEBAR");
    EXPECT_TRUE(context->switches.prompt);
    EXPECT_FALSE(context->switches.noPage);
}

TEST(LoadEnvironment, RefusesAMissingOrIncompleteToolbarIni) {
    // The empty text writes no file at all, which covers the missing toolbar.ini. The next four
    // lack a key, have the keys in another section or leave ModuleKey empty. Appended to
    // C:\Program Files\, the key x\..\..\Users would resolve to C:\Users; CON is a reserved device
    // name.
    for (const char* ini : {"", "[Main]\r\nBarName=Sample Bar\r\n", "[Main]\r\nModuleKey=SampleBar\r\n",
                            "[Other]\r\nModuleKey=SampleBar\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=\r\nBarName=Bar\r\n",
                            // Keys that are no plain folder name could lead the install folder elsewhere.
                            "[Main]\r\nModuleKey=x\\..\\..\\Users\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=..\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=a/b\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=C:x\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=CON\r\nBarName=Bar\r\n"}) {
        const std::string folder = PrepareProgramFolder(ini);
        EXPECT_FALSE(LoadEnvironment(ProgramIn(folder))) << ini;
    }
}

TEST(GetInstallFolder, TakesTheProgramFolderWhenProgramFilesIsNotAPlainString) {
    SavedMachineValue programFiles("ProgramFilesDir");
    SavedMachineValue commonFiles("CommonFilesDir");
    std::string folder = PrepareProgramFolder("[Main]\r\nModuleKey=SampleBar\r\nBarName=Bar\r\n");

    // The text is a usable path without variables, so only the type REG_EXPAND_SZ can cause the
    // fallback to the program folder.
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files", REG_EXPAND_SZ);
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", "C:\\Common", REG_EXPAND_SZ);
    const std::optional<SetupContext> context = LoadEnvironment(ProgramIn(folder));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->installFolder, folder + "SampleBar\\");
    EXPECT_EQ(context->commonFilesFolder, folder);

    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "D:\\Apps\\");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", "D:\\Common");
    EXPECT_EQ(GetInstallFolder(folder, "SampleBar"), "D:\\Apps\\SampleBar\\");
    EXPECT_EQ(GetCommonFilesFolder(folder), "D:\\Common");  // as stored, no backslash added

    // An absent value leads to the same fallback as one of the wrong type.
    DeleteRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    EXPECT_EQ(GetInstallFolder(folder, "SampleBar"), folder + "SampleBar\\");
}

TEST(ConfigFile, ReadsListsAndWritesThroughTheProfileFunctions) {
    std::string folder = PrepareProgramFolder(
        "[Main]\r\nModuleKey=K\r\nBarName=B\r\nLong=" + std::string(3000, 'v') +
        "\r\n[FileList]\r\nzeta.dll=register\r\nAlpha.dll=\r\nmid.txt=x\r\n");
    ConfigFile config{folder + "toolbar.ini"};
    EXPECT_EQ(config.Read("main", "MODULEKEY"), "K");
    // The 3000 characters written come back cut to 2047, without an error.
    EXPECT_EQ(config.Read("Main", "Long").size(), 2047u);
    EXPECT_EQ(config.Read("Main", "ConfigCode", "0"), "0");
    // Keys come in file order, not sorted, and Alpha.dll is listed although its value is empty.
    EXPECT_EQ(config.ListKeys("FileList"), (std::vector<std::string>{"zeta.dll", "Alpha.dll", "mid.txt"}));
    EXPECT_TRUE(config.ListKeys("Missing").empty());

    EXPECT_TRUE(config.Write("Main", "DllName", "SampleBar1.dll"));
    // The profile functions may hold writes back, so the file is flushed before its bytes are read
    // directly.
    config.Flush();
    auto text = ReadFileBytes(folder + "toolbar.ini");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("DllName=SampleBar1.dll"), std::string::npos);
    // Writing can create a missing file but not its missing folder, so this must report failure.
    EXPECT_FALSE(ConfigFile{"C:\\no\\such\\folder\\toolbar.ini"}.Write("Main", "DllName", "x"));
}

TEST(LoadEnvironment, DerivesTheToolbarClassIdFromTheModuleKey) {
    const std::string folder = PrepareProgramFolder("[Main]\r\nModuleKey=abc\r\nBarName=B\r\n");
    const std::optional<SetupContext> context = LoadEnvironment(ProgramIn(folder));
    ASSERT_TRUE(context);
    // The expected id is a literal, not computed again, so any change to the derivation fails
    // here.
    EXPECT_EQ(context->toolbarClassId, "{4E7BD74F-2B8D-469E-D1FC-FE2CF4D5FA7D}");
}

}  // namespace
