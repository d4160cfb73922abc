// Deletion of folder trees, in process and through the real uninstall.exe -df.
#include <gtest/gtest.h>

#include "deferred_delete.h"
#include "tree_deletion.h"
#include "harness.h"

using namespace harness;

namespace {

using Entries = std::vector<std::string>;

// A tree with a read-only file, a dot-folder, a dot-file and nested folders.
void BuildSampleTree(const std::string& root) {
    WriteFileBytes(root + "a.txt", "a");
    WriteFileBytes(root + ".dotfile", "d");
    WriteFileBytes(root + "sub\\b.txt", "b");
    WriteFileBytes(root + "sub\\deep\\deeper\\c.bin", std::string(5000, '\0'));
    MakeFolders(root + "sub\\empty");
    WriteFileBytes(root + "keep\\inner\\ro.txt", "read-only");
    SetFileAttributesA((root + "keep\\inner\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFileBytes(root + "keep\\gone.txt", "g");
    WriteFileBytes(root + ".dotdir\\x.txt", "x");
    WriteFileBytes(root + "hidden.sys", "h");
    SetFileAttributesA((root + "hidden.sys").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// What stays of the sample tree: the read-only file with its folders and the dot-folder.
const Entries kSampleTreeLeft = {".dotdir\\", ".dotdir\\x.txt", "keep\\", "keep\\inner\\", "keep\\inner\\ro.txt"};

void ClearTree(const std::string& root) {
    SetFileAttributesA((root + "keep\\inner\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(root);
}

TEST(DeleteFolderTree, DeletesAllButReadOnlyFilesAndDotFolders) {
    for (const char* suffix : {"\\", ""}) {  // with and without the trailing backslash
        const std::string root = "C:\\Program Files\\KestrovaTree\\";
        ClearTree(root);
        BuildSampleTree(root);
        DeleteFolderTree(root.substr(0, root.size() - 1) + suffix);
        EXPECT_EQ(ListTree(root), kSampleTreeLeft) << "suffix '" << suffix << "'";
        ClearTree(root);
    }
}

TEST(DeleteFolderTree, RemovesAnEmptiedTreeCompletely) {
    const std::string root = "C:\\Program Files\\KestrovaTree2\\";
    WriteFileBytes(root + "x\\y\\z\\f.txt", "f");
    WriteFileBytes(root + "g.txt", "g");
    DeleteFolderTree(root);
    EXPECT_FALSE(FolderExists(root));
    EXPECT_TRUE(FolderExists("C:\\Program Files"));
}

TEST(DeleteFolderTree, RefusesFoldersNearTheDriveRoot) {
    const std::string shallow = "C:\\kestrova_shallow\\";
    WriteFileBytes(shallow + "keep.txt", "k");
    for (const std::string& path : {std::string("C:\\kestrova_shallow"), std::string("C:\\kestrova_shallow\\"),
                                    std::string("C:\\"), std::string("C:\\kestrova_shallow\\\\")}) {
        DeleteFolderTree(path);
        EXPECT_TRUE(FileExists(shallow + "keep.txt")) << path;
    }
    RemoveTree(shallow);
}

// Links never lead the deletion outside its folder: a link to a folder with
// files, and one to an empty folder (which Wine's RemoveDirectory would remove
// through the link), both stay with their targets untouched.
TEST(DeleteFolderTree, NeverEntersOrRemovesLinks) {
    const std::string root = "C:\\Program Files\\KestrovaLinks\\";
    const std::string outside = "C:\\users\\kestrova_outside\\";
    RemoveTree(outside);
    WriteFileBytes(outside + "full\\precious.txt", "precious");
    MakeFolders(outside + "empty");
    WriteFileBytes(root + "a.txt", "a");
    WriteFileBytes(root + "sub\\b.txt", "b");
    MakeFolderLink(root + "sub\\to_full", outside + "full");
    MakeFolderLink(root + "to_empty", outside + "empty");

    DeleteFolderTree(root);

    EXPECT_EQ(ListTree(outside), (Entries{"empty\\", "full\\", "full\\precious.txt"}));
    EXPECT_EQ(ListTree(root), (Entries{"sub\\", "sub\\to_full@", "to_empty@"}));
    RemoveLink(root + "sub\\to_full");
    RemoveLink(root + "to_empty");
    RemoveTree(root);
    RemoveTree(outside);
}

TEST(DeleteFolderTree, RefusesAFolderThatIsItselfALink) {
    const std::string outside = "C:\\users\\kestrova_outside2\\";
    const std::string link = "C:\\Program Files\\KestrovaLinkRoot";
    RemoveTree(outside);
    WriteFileBytes(outside + "precious.txt", "precious");
    MakeFolderLink(link, outside);
    DeleteFolderTree(link + "\\");
    DeleteFolderTree(link);
    EXPECT_TRUE(FileExists(outside + "precious.txt"));
    RemoveLink(link);
    RemoveTree(outside);
}

// ---- the -df mode of the real program --------------------------------

const std::string kRefusedMessage = "Cannot delete the requested files!";

RunResult RunDf(const std::string& arguments, std::vector<int> presses = {}) {
    return RunProgram(Quote(SetupProgramBuilt()) + " " + arguments, PressInTurn(std::move(presses)));
}

TEST(DeferredDeleteMode, DeletesAProgramFolderSilently) {
    const std::string root = "C:\\Program Files\\KestrovaDf\\";
    for (const char* flag : {"", " -prompt"}) {
        ClearTree(root);
        BuildSampleTree(root);
        RunResult run = RunDf("-df " + Quote(root) + flag);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        EXPECT_EQ(ListTree(root), kSampleTreeLeft) << flag;
    }
    ClearTree(root);
}

TEST(DeferredDeleteMode, RefusesOtherFoldersAndSaysSoOnlyWithPrompt) {
    const std::string outside = "C:\\users\\kestrova_df\\";
    WriteFileBytes(outside + "data.txt", "precious");
    const Dialog refused = Box("Uninstall", kRefusedMessage, Icon::Warning, {IDOK});
    const struct {
        std::string arguments;
        std::vector<Dialog> dialogs;
    } cases[] = {
        {"-df " + Quote(outside), {}},
        {"-df " + Quote(outside) + " -prompt", {refused}},
        {"-prompt -df " + Quote(outside), {}},           // the mode must be argument 1
        {"-df -prompt", {refused}},                      // "-prompt" is taken as the folder
        {"-df", {}},                                     // no folder: nothing deleted, nothing shown
        {"-df \"\" -prompt", {refused}},                 // empty quotes skipped: "-prompt" is the folder
        {"-df C:\\Programs -prompt", {refused}},
        {"-df \"C:\\Program Files\\\" -prompt", {}},     // accepted by the mode, refused by the tree guard
        {"-DF " + Quote(outside) + " -prompt", {}},      // modes are case-sensitive
    };
    for (const auto& c : cases) {
        RunResult run = RunDf(c.arguments, {IDOK});
        EXPECT_EQ(run.exitCode, 0u) << c.arguments;
        EXPECT_FALSE(run.timedOut) << c.arguments;
        EXPECT_EQ(run.dialogs, c.dialogs) << c.arguments;
        EXPECT_TRUE(FileExists(outside + "data.txt")) << c.arguments;
    }
    EXPECT_TRUE(FolderExists("C:\\Program Files"));
    RemoveTree(outside);
}

TEST(DeferredDeleteMode, LeavesLinkedFoldersOutsideAlone) {
    const std::string root = "C:\\Program Files\\KestrovaDfLink\\";
    const std::string outside = "C:\\users\\kestrova_df_outside\\";
    RemoveTree(outside);
    WriteFileBytes(outside + "precious.txt", "precious");
    WriteFileBytes(root + "bar.dll", "x");
    MakeFolderLink(root + "outside", outside);
    RunResult run = RunDf("-df " + Quote(root) + " -prompt");
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(ListTree(root), Entries{"outside@"});
    EXPECT_EQ(ListTree(outside), Entries{"precious.txt"});
    RemoveLink(root + "outside");
    RemoveTree(root);
    RemoveTree(outside);
}

TEST(Entry, UnknownOrMissingModesDoNothing) {
    for (const char* arguments : {"", "-INSTALL", "Install", "-nocopy -install", "-Uninstall -prompt", "-x"}) {
        RunResult run = RunDf(arguments);
        EXPECT_EQ(run.exitCode, 0u) << arguments;
        EXPECT_TRUE(run.dialogs.empty()) << arguments;
    }
}

}  // namespace
