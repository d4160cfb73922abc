// Deletion of folder trees, in process and through the real uninstall.exe -df.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "deferred_delete.h"
#include "tree_deletion.h"
#include "harness.h"
#include "path_text.h"

using namespace harness;

namespace {

using Entries = std::vector<std::string>;

// A tree with a read-only file, a dot-folder, a dot-file and nested folders.
void BuildSampleTree(const std::string& root) {
    // The folders need no call of their own: writing a file makes the ones above it, and only
    // sub\empty, which holds no file, is made by hand.
    WriteFileBytes(root + "a.txt", "a");
    WriteFileBytes(root + ".dotfile", "d");
    WriteFileBytes(root + "sub\\b.txt", "b");
    WriteFileBytes(root + "sub\\deep\\deeper\\c.bin", std::string(5000, '\0'));
    MakeFolders(root + "sub\\empty");
    WriteFileBytes(root + "keep\\inner\\ro.txt", "read-only");
    // Windows will not delete or overwrite a file marked read-only, so ClearTree has to run before
    // this tree is built again in the same place.
    SetFileAttributesA((root + "keep\\inner\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFileBytes(root + "keep\\gone.txt", "g");
    WriteFileBytes(root + ".dotdir\\x.txt", "x");
    WriteFileBytes(root + "hidden.sys", "h");
    // Hidden and system do not protect a file: hidden.sys is absent from kSampleTreeLeft, so the
    // deletion must take it.
    SetFileAttributesA((root + "hidden.sys").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// What stays of the sample tree: the read-only file with its folders and the dot-folder.
const Entries kSampleTreeLeft = {".dotdir\\", ".dotdir\\x.txt", "keep\\", "keep\\inner\\", "keep\\inner\\ro.txt"};

// Works whether or not the tree exists, since the result of the attribute call is ignored. The
// tests call it before building as well as after, so leftovers of a broken run do no harm.
void ClearTree(const std::string& root) {
    SetFileAttributesA((root + "keep\\inner\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(root);
}

TEST(DeleteFolderTree, DeletesAllButReadOnlyFilesAndDotFolders) {
    for (const char* suffix : {"\\", ""}) {  // with and without the trailing backslash
        const std::string root = "C:\\Program Files\\KestrovaTree\\";
        ClearTree(root);
        BuildSampleTree(root);
        // Cutting the last character and adding the suffix gives "C:\Program Files\KestrovaTree\"
        // in the first round and the same path without the backslash in the second.
        DeleteFolderTree(root.substr(0, root.size() - 1) + suffix);
        EXPECT_EQ(ListTree(root), kSampleTreeLeft) << "suffix '" << suffix << "'";
        ClearTree(root);
    }
}

TEST(DeleteFolderTree, RemovesAnEmptiedTreeCompletely) {
    const std::string root = "C:\\Program Files\\KestrovaTree2\\";
    // Folders can only be removed when empty, so z must go before y and y before x; a deletion
    // from the top down would leave the chain standing.
    WriteFileBytes(root + "x\\y\\z\\f.txt", "f");
    WriteFileBytes(root + "g.txt", "g");
    DeleteFolderTree(root);
    EXPECT_FALSE(FolderExists(root));
    // The climb through emptied folders has to stop at the root that was passed in.
    EXPECT_TRUE(FolderExists("C:\\Program Files"));
}

TEST(DeleteFolderTree, RefusesFoldersNearTheDriveRoot) {
    // This folder is one level below the drive, while the trees deleted in the other tests are at
    // least two levels down.
    const std::string shallow = "C:\\kestrova_shallow\\";
    WriteFileBytes(shallow + "keep.txt", "k");
    // The doubled backslash in the last path must not count as a further level. One file inside
    // the folder serves as witness for all four paths, the drive itself included.
    for (const std::string& path : {std::string("C:\\kestrova_shallow"), std::string("C:\\kestrova_shallow\\"),
                                    std::string("C:\\"), std::string("C:\\kestrova_shallow\\\\")}) {
        DeleteFolderTree(path);
        EXPECT_TRUE(FileExists(shallow + "keep.txt")) << path;
    }
    RemoveTree(shallow);
}

// ---- links: nothing outside the tree changes ---------------------------

// Every entry below `folder` with the bytes of each file: what must not change.
using Snapshot = std::map<std::string, std::string>;
// Comparing two snapshots finds a missing or added entry through the keys and a changed file
// through the values. The folder must end in a backslash, because entry names are appended to it
// directly.
Snapshot TakeSnapshot(const std::string& folder) {
    Snapshot snapshot;
    // Folders are stored with an empty value. A file that cannot be read gets a marker instead, so
    // it does not pass for an empty file.
    for (const std::string& entry : ListTree(folder))
        snapshot[entry] = entry.back() == '\\' ? "" : ReadFileBytes(folder + entry).value_or("<unreadable>");
    return snapshot;
}

// The path is the link's own name and the target is where it leads. RemoveLinks needs both, since
// it may have to bring the target back for a moment.
struct Link {
    std::string path;
    std::string target;
};

// Removes the links themselves. A dangling link is invisible under Wine, so
// its target comes back for the time it takes to see the link go.
void RemoveLinks(const std::vector<Link>& links) {
    for (const Link& link : links) {
        const bool targetGone = GetFileAttributesA(link.target.c_str()) == INVALID_FILE_ATTRIBUTES;
        if (targetGone) WriteFileBytes(link.target, "");
        RemoveLink(link.path);
        if (targetGone) DeleteFileA(link.target.c_str());
    }
}

// A user's folder beside the program folders, with a file for each kind of link.
const std::string kOutside = "C:\\users\\kestrova_outside\\";

void BuildOutside() {
    RemoveTree(kOutside);
    WriteFileBytes(kOutside + "letter.txt", "the user's letter");
    // The length is given because the bytes contain zeros: 8 + 4 + 4 = 16. Without it the string
    // would end at the first zero, after 8 bytes.
    WriteFileBytes(kOutside + "photos\\one.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    WriteFileBytes(kOutside + "shared.txt", "one file, two names");
    // An empty folder appears in a snapshot only by its name, which is enough to show that it was
    // removed.
    MakeFolders(kOutside + "empty");
}

TEST(DeleteFolderTree, LeavesLinksAndEverythingOutsideAlone) {
    const std::string root = "C:\\Program Files\\KestrovaLinks\\";
    // Each case plants its links, says what must survive, and returns the links that have to be
    // removed afterwards. The lambdas capture root by reference and run only inside this test.
    const struct {
        const char* label;
        // Puts links into a tree that holds a.txt and sub\b.txt.
        std::function<std::vector<Link>()> plant;
        // In these listings a folder ends in a backslash and a folder link in "@", while a file
        // link looks like a plain file. As a.txt and sub\b.txt appear in no list, a deletion that
        // simply refused the tree would fail every case.
        Entries left;  // the tree's entries that stay (the root stays with them)
    } cases[] = {
        {"a file link to a file outside",
         [&] {
             MakeFileLink(root + "sub\\letter.txt", kOutside + "letter.txt");
             return std::vector<Link>{{root + "sub\\letter.txt", kOutside + "letter.txt"}};
         },
         {"sub\\", "sub\\letter.txt"}},
        {"a folder link to a folder outside",
         [&] {
             MakeFolderLink(root + "sub\\photos", kOutside + "photos");
             return std::vector<Link>{{root + "sub\\photos", kOutside + "photos"}};
         },
         {"sub\\", "sub\\photos@"}},
        {"a folder link to an empty folder outside, which Wine would remove through the link",
         [&] {
             MakeFolderLink(root + "empty", kOutside + "empty");
             return std::vector<Link>{{root + "empty", kOutside + "empty"}};
         },
         {"empty@"}},
        {"a file link to a file inside that the deletion leaves",
         [&] {
             // The target lies in a dot-folder so that it outlives the deletion. With an ordinary
             // file as target the link would be left dangling and drop out of the listing under
             // Wine.
             WriteFileBytes(root + ".keep\\data.txt", "kept");
             MakeFileLink(root + "data.txt", root + ".keep\\data.txt");
             return std::vector<Link>{{root + "data.txt", root + ".keep\\data.txt"}};
         },
         {".keep\\", ".keep\\data.txt", "data.txt"}},
        {"a folder link to the tree's own root",
         [&] {
             // Following this link would lead round in a circle: sub\loop\sub\loop and so on.
             MakeFolderLink(root + "sub\\loop", root);
             return std::vector<Link>{{root + "sub\\loop", root}};
         },
         {"sub\\", "sub\\loop@"}},
        {"a dangling file link, which Wine does not list",
         [&] {
             WriteFileBytes(kOutside + "vanished.txt", "soon gone");
             MakeFileLink(root + "sub\\vanished.txt", kOutside + "vanished.txt");
             DeleteFileA((kOutside + "vanished.txt").c_str());
             return std::vector<Link>{{root + "sub\\vanished.txt", kOutside + "vanished.txt"}};
         },
         {"sub\\"}},
        {"a hard link to a file outside: its name in the tree goes, the other stays",
         [&] {
             const std::string name = root + "sub\\shared.txt";
             // Hard links work only within one volume, and both names are on C:. The check is an
             // EXPECT because gtest's ASSERT macros return without a value, which a lambda
             // returning a vector does not allow.
             EXPECT_TRUE(CreateHardLinkA(name.c_str(), (kOutside + "shared.txt").c_str(), nullptr));
             return std::vector<Link>{};
         },
         {}},
    };
    for (const auto& c : cases) {
        for (const char* suffix : {"\\", ""}) {  // the root with and without its trailing backslash
            SCOPED_TRACE(std::string(c.label) + ", root ending in '" + suffix + "'");
            // Everything is rebuilt for each suffix, so no round depends on what the one before it
            // left.
            BuildOutside();
            RemoveTree(root);
            WriteFileBytes(root + "a.txt", "a");
            WriteFileBytes(root + "sub\\b.txt", "b");
            // The links need the outside files and the tree in place first. The snapshot follows
            // the planting, because a case may itself change the outside folder.
            const std::vector<Link> links = c.plant();
            const Snapshot outside = TakeSnapshot(kOutside);

            DeleteFolderTree(root.substr(0, root.size() - 1) + suffix);

            EXPECT_EQ(TakeSnapshot(kOutside), outside);
            EXPECT_EQ(ListTree(root), c.left);
            // The root goes exactly when nothing is left in it: an empty list means it is gone,
            // {"sub\\"} means it stays.
            EXPECT_EQ(FolderExists(root), !c.left.empty());
            // The links go first, so that RemoveTree finds none in the tree.
            RemoveLinks(links);
            RemoveTree(root);
        }
    }
    RemoveTree(kOutside);
}

// The root is found where the system resolves it, however it is named.
TEST(DeleteFolderTree, FindsTheTreeHoweverTheRootIsNamed) {
    const std::string tree = "C:\\Program Files\\KestrovaRoot\\tree\\";
    MakeFolders(tree);
    char shortName[MAX_PATH] = {};
    // The short name can only be asked for a folder that exists, hence MakeFolders above. A result
    // of 0 means the call failed.
    ASSERT_GT(GetShortPathNameA(tree.c_str(), shortName, sizeof shortName), 0u);
    // On a volume without short names the call returns the long path, and the last case would only
    // repeat the first. Letter case is ignored because another case covers it.
    ASSERT_NE(LowerAsciiLetters(shortName), LowerAsciiLetters(tree));
    const struct {
        const char* label;
        std::string root;
    } cases[] = {
        {"as it is", tree},
        {"without its backslash", tree.substr(0, tree.size() - 1)},
        {"in other letter cases", "c:\\PROGRAM FILES\\kestrovaroot\\Tree"},
        {"by its short name", shortName},
    };
    // The tree is written anew each round, as the deletion takes its root too. The short name
    // stays valid: "tree" fits the short form as it is, and only folders above it are abbreviated.
    for (const auto& c : cases) {
        WriteFileBytes(tree + "a.txt", "a");
        WriteFileBytes(tree + "sub\\deep\\b.txt", "b");
        DeleteFolderTree(c.root);
        EXPECT_FALSE(FolderExists(tree)) << c.label << ": " << c.root;
    }
    RemoveTree("C:\\Program Files\\KestrovaRoot");
}

TEST(DeleteFolderTree, RefusesARootThatIsALinkOrNoFolder) {
    BuildOutside();
    // These three paths are as deep as the trees deleted elsewhere, so depth cannot be the reason
    // for the refusal; what the root is must decide.
    const std::string folderLink = "C:\\Program Files\\KestrovaLinkRoot";
    const std::string fileLink = "C:\\Program Files\\KestrovaFileLinkRoot";
    const std::string plainFile = "C:\\Program Files\\KestrovaPlainFile.txt";
    MakeFolderLink(folderLink, kOutside + "photos");
    MakeFileLink(fileLink, kOutside + "letter.txt");
    WriteFileBytes(plainFile, "plain");
    const Snapshot outside = TakeSnapshot(kOutside);
    // Both links are tried with and without a backslash, since the refusal must not depend on how
    // the path ends.
    for (const std::string& root : {folderLink, folderLink + "\\", fileLink, fileLink + "\\", plainFile}) {
        DeleteFolderTree(root);
        EXPECT_EQ(TakeSnapshot(kOutside), outside) << root;
        EXPECT_EQ(ReadFileBytes(plainFile), "plain") << root;
    }
    // This comes before the outside folder is removed; otherwise RemoveLinks would find the
    // targets gone and put a plain file where photos was.
    RemoveLinks({{folderLink, kOutside + "photos"}, {fileLink, kOutside + "letter.txt"}});
    DeleteFileA(plainFile.c_str());
    RemoveTree(kOutside);
}

// ---- the -df mode of the real program --------------------------------

const std::string kRefusedMessage = "Cannot delete the requested files!";

// The arguments go into the command line unchanged, so each test decides on its own quoting. The
// presses are the buttons used to answer message boxes, in order.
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
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(run.dialogs.empty()) << run.dialogs.front().ToString();
        EXPECT_EQ(ListTree(root), kSampleTreeLeft) << flag;
    }
    ClearTree(root);
}

TEST(DeferredDeleteMode, RefusesOtherFoldersAndSaysSoOnlyWithPrompt) {
    const std::string outside = "C:\\users\\kestrova_df\\";
    WriteFileBytes(outside + "data.txt", "precious");
    const Dialog refused = Box("Uninstall", kRefusedMessage, Icon::Warning, {IDOK});
    // In "-df -prompt" the same word counts twice, as the folder and as the request for a message,
    // so the box appears. C:\Programs begins with the same letters as C:\Program Files and must
    // still be refused.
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
        // Every case gets an OK press ready; those that show no box leave it unused. A refusal
        // also exits with 0, so only the box tells it from a success.
        RunResult run = RunDf(c.arguments, {IDOK});
        EXPECT_EQ(run.exitCode, 0u) << c.arguments;
        EXPECT_FALSE(run.timedOut) << c.arguments;
        EXPECT_EQ(run.dialogs, c.dialogs) << c.arguments;
        EXPECT_TRUE(FileExists(outside + "data.txt")) << c.arguments;
    }
    EXPECT_TRUE(FolderExists("C:\\Program Files"));
    RemoveTree(outside);
}

// Windows reads PendingFileRenameOperations under this key at its next start and carries out the
// renames and deletions listed there.
const char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";

// The names of the files "kdf*.tmp" in the user's temporary folder.
std::vector<std::string> RenamedCopiesInTemp() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((TempFolder() + "kdf*.tmp").c_str(), &entry);
    // Without a match there is no search handle, so there is nothing to close.
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first match, so it is stored before the next one is
    // fetched.
    do names.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

std::string LowerCase(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// After its deletion, the copy the uninstall leaves in the user's temporary
// folder has the next start delete it, under a new name (the program's name
// is free at once for a later uninstall's copy); a program anywhere else, the
// installed one run by hand included, stays.
TEST(DeferredDeleteMode, OnlyTheCopyInTheTemporaryFolderHasTheNextStartDeleteIt) {
    const std::string root = "C:\\Program Files\\KestrovaDfSelf\\";
    // The value belongs to the whole system and is deleted in each round below, so its type and
    // data are kept for the end of the test.
    const auto savedPending = GetRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations");
    const struct {
        const char* where;
        std::string folder;
        bool removed;
    } cases[] = {
        {"the temporary folder", TempFolder(), true},
        {"a folder in the temporary folder", TempFolder() + "kestrova-package\\", false},
        {"a program folder", "C:\\Program Files\\KestrovaDfInstalled\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // With the value gone, whatever it holds after the run was put there by this run.
        DeleteRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations");
        WriteFileBytes(root + "bar.dll", "x");
        MakeFolders(c.folder);
        const std::string program = c.folder + "kestrova-df-self.exe";
        CopyFileOrFail(SetupProgramBuilt(), program);
        // Other kdf*.tmp files may already be in the folder, so only names that appear after the
        // run are counted.
        const std::vector<std::string> before = RenamedCopiesInTemp();

        RunResult run = RunProgram(Quote(program) + " -df " + Quote(root), PressInTurn({}));
        EXPECT_TRUE(run.started && !run.timedOut && run.dialogs.empty());
        EXPECT_FALSE(FolderExists(root));
        std::vector<std::string> renamed;
        for (const std::string& name : RenamedCopiesInTemp())
            if (std::find(before.begin(), before.end(), name) == before.end()) renamed.push_back(name);
        // A missing value becomes empty text, which is what the cases without a scheduled deletion
        // expect. Lower case on both sides keeps the path search from depending on letter case.
        const std::string pending = LowerCase(
            GetRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations").value_or(RegValue{}).data);
        if (c.removed) {
            EXPECT_FALSE(FileExists(program));
            // This stops the test if there is not exactly one new file, because renamed[0] is used
            // from here on.
            ASSERT_EQ(renamed.size(), 1u);
            // Equal bytes show that the new file is the program itself under another name.
            EXPECT_EQ(ReadFileBytes(TempFolder() + renamed[0]), ReadFileBytes(SetupProgramBuilt()));
            EXPECT_NE(pending.find(LowerCase(TempFolder() + renamed[0])), std::string::npos) << pending;
            DeleteFileA((TempFolder() + renamed[0]).c_str());
        } else {
            EXPECT_TRUE(FileExists(program));
            EXPECT_TRUE(renamed.empty());
            EXPECT_EQ(pending, "");
            DeleteFileA(program.c_str());
        }
    }
    RemoveTree(TempFolder() + "kestrova-package");
    RemoveTree("C:\\Program Files\\KestrovaDfInstalled");
    // An existing value is written back with its original type; if there was none, the one a round
    // may have left is deleted.
    if (savedPending)
        SetRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations", savedPending->type,
                    savedPending->data);
    else
        DeleteRegValue(HKEY_LOCAL_MACHINE, kSessionManagerKey, "PendingFileRenameOperations");
}

TEST(DeferredDeleteMode, LeavesLinksToTheUsersFilesAlone) {
    const std::string root = "C:\\Program Files\\KestrovaDfLink\\";
    BuildOutside();
    RemoveTree(root);
    WriteFileBytes(root + "bar.dll", "x");
    MakeFolderLink(root + "photos", kOutside + "photos");
    MakeFileLink(root + "letter.txt", kOutside + "letter.txt");
    const Snapshot outside = TakeSnapshot(kOutside);
    RunResult run = RunDf("-df " + Quote(root) + " -prompt");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.dialogs.empty());
    // The missing bar.dll shows that the deletion ran and passed over the links. The extra
    // parentheses keep the preprocessor from splitting the list at its comma.
    EXPECT_EQ(ListTree(root), (Entries{"letter.txt", "photos@"}));
    EXPECT_EQ(TakeSnapshot(kOutside), outside);
    RemoveLinks({{root + "photos", kOutside + "photos"}, {root + "letter.txt", kOutside + "letter.txt"}});
    RemoveTree(root);
    RemoveTree(kOutside);
}

// A program folder reached through a linked folder is deleted where the link
// leads, as one on a mounted volume would be. (Run through the program: under
// Wine 8 a test process that deletes through a link and then has the link
// removed by a Unix program can hang for ever in its first window call.)
TEST(DeferredDeleteMode, DeletesATreeReachedThroughALinkedFolder) {
    // Here the link is a folder above the root, not the root itself, which is what separates this
    // from the refused roots: KestrovaVia\tree leads to KestrovaReal\tree.
    const std::string tree = "C:\\Program Files\\KestrovaReal\\tree\\";
    const std::string linkedParent = "C:\\Program Files\\KestrovaVia";
    RemoveTree("C:\\Program Files\\KestrovaReal");
    WriteFileBytes(tree + "a.txt", "a");
    WriteFileBytes(tree + "sub\\deep\\b.txt", "b");
    MakeFolderLink(linkedParent, "C:\\Program Files\\KestrovaReal");
    RunResult run = RunDf("-df " + Quote(linkedParent + "\\tree\\") + " -prompt");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.dialogs.empty());
    // The check uses the real path, so it does not depend on the link. The folder the link points
    // to must remain.
    EXPECT_FALSE(FolderExists(tree));
    EXPECT_TRUE(FolderExists("C:\\Program Files\\KestrovaReal"));
    // The link is removed while its target still exists, as a dangling one could not be seen under
    // Wine.
    RemoveLink(linkedParent);
    RemoveTree("C:\\Program Files\\KestrovaReal");
}

TEST(Entry, UnknownOrMissingModesDoNothing) {
    // The arguments cover an empty command line, wrong letter case, a missing dash, an unknown
    // word first and an unknown mode. RunDf adds no -df itself, so it serves here too.
    for (const char* arguments : {"", "-INSTALL", "Install", "-nocopy -install", "-Uninstall -prompt", "-x"}) {
        RunResult run = RunDf(arguments);
        EXPECT_EQ(run.exitCode, 0u) << arguments;
        EXPECT_TRUE(run.dialogs.empty()) << arguments;
    }
}

}  // namespace
