// The setup environment: toolbar.ini, the setup state and the derived folders.
#include <gtest/gtest.h>

#include "environment.h"
#include "harness.h"
#include "registry.h"

using namespace harness;

namespace {

const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Points argument 0 at a program in a fresh folder holding `ini`.
std::string PrepareProgramFolder(const std::string& ini) {
    std::string folder = FreshFolder("environment");
    if (!ini.empty()) WriteFileBytes(folder + "toolbar.ini", ini);
    g_arguments = {folder + "uninstall.exe"};
    g_setup = SetupState{};
    return folder;
}

// Restores a machine value that a test changes.
class SavedMachineValue {
public:
    explicit SavedMachineValue(const char* name) : name_(name), saved_(GetRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, name)) {}
    ~SavedMachineValue() {
        if (saved_)
            SetRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, name_, saved_->type, saved_->data);
        else
            DeleteRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, name_);
    }

private:
    const char* name_;
    std::optional<RegValue> saved_;
};

TEST(LoadEnvironment, FillsTheSetupStateFromToolbarIni) {
    SavedMachineValue programFiles("ProgramFilesDir");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
    std::string folder = PrepareProgramFolder("[Main]\r\nmodulekey=SampleBar\r\nBarName=Sample Bar\r\n");
    ASSERT_TRUE(LoadEnvironment());
    EXPECT_EQ(g_setup.programFolder, folder);
    EXPECT_EQ(g_setup.programFileName, "uninstall.exe");
    EXPECT_EQ(g_setup.moduleKey, "SampleBar");  // keys are found whatever their case
    EXPECT_EQ(g_setup.barName, "Sample Bar");
    EXPECT_EQ(g_setup.installFolder, "C:\\Program Files\\SampleBar\\");
    EXPECT_EQ(GetBaseKey(), "Software\\SampleBar");
    ReleaseEnvironment();
}

TEST(LoadEnvironment, RefusesAMissingOrIncompleteToolbarIni) {
    for (const char* ini : {"", "[Main]\r\nBarName=Sample Bar\r\n", "[Main]\r\nModuleKey=SampleBar\r\n",
                            "[Other]\r\nModuleKey=SampleBar\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=\r\nBarName=Bar\r\n",
                            // Keys that are no plain folder name could lead the install folder elsewhere.
                            "[Main]\r\nModuleKey=x\\..\\..\\Users\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=..\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=a/b\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=C:x\r\nBarName=Bar\r\n",
                            "[Main]\r\nModuleKey=CON\r\nBarName=Bar\r\n"}) {
        PrepareProgramFolder(ini);
        EXPECT_FALSE(LoadEnvironment()) << ini;
        EXPECT_EQ(g_setup.installFolder, "") << ini;
    }
}

TEST(GetInstallFolder, TakesTheProgramFolderWhenProgramFilesIsNotAPlainString) {
    SavedMachineValue programFiles("ProgramFilesDir");
    SavedMachineValue commonFiles("CommonFilesDir");
    std::string folder = PrepareProgramFolder("[Main]\r\nModuleKey=SampleBar\r\nBarName=Bar\r\n");

    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files", REG_EXPAND_SZ);
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", "C:\\Common", REG_EXPAND_SZ);
    ASSERT_TRUE(LoadEnvironment());
    EXPECT_EQ(g_setup.installFolder, folder + "SampleBar\\");
    EXPECT_EQ(GetCommonFilesFolder(), folder);

    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", "D:\\Apps\\");
    SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", "D:\\Common");
    EXPECT_EQ(GetInstallFolder(), "D:\\Apps\\SampleBar\\");
    EXPECT_EQ(GetCommonFilesFolder(), "D:\\Common");  // as stored, no backslash added

    DeleteRegValue(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    EXPECT_EQ(GetInstallFolder(), folder + "SampleBar\\");
}

TEST(ConfigFile, ReadsListsAndWritesThroughTheProfileFunctions) {
    std::string folder = PrepareProgramFolder(
        "[Main]\r\nModuleKey=K\r\nBarName=B\r\nLong=" + std::string(3000, 'v') +
        "\r\n[FileList]\r\nzeta.dll=register\r\nAlpha.dll=\r\nmid.txt=x\r\n");
    ConfigFile config{folder + "toolbar.ini"};
    EXPECT_EQ(config.Read("main", "MODULEKEY"), "K");
    EXPECT_EQ(config.Read("Main", "Long").size(), 2047u);
    EXPECT_EQ(config.Read("Main", "ConfigCode", "0"), "0");
    EXPECT_EQ(config.ListKeys("FileList"), (std::vector<std::string>{"zeta.dll", "Alpha.dll", "mid.txt"}));
    EXPECT_TRUE(config.ListKeys("Missing").empty());

    EXPECT_TRUE(config.Write("Main", "DllName", "SampleBar1.dll"));
    config.Flush();
    auto text = ReadFileBytes(folder + "toolbar.ini");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("DllName=SampleBar1.dll"), std::string::npos);
    EXPECT_FALSE(ConfigFile{"C:\\no\\such\\folder\\toolbar.ini"}.Write("Main", "DllName", "x"));
}

TEST(DeriveToolbarClassId, UsesTheLoadedModuleKey) {
    g_setup.moduleKey = "abc";
    DeriveToolbarClassId();
    EXPECT_EQ(g_setup.toolbarClassId, "{4E7BD74F-2B8D-469E-D1FC-FE2CF4D5FA7D}");
}

}  // namespace
