/*
 * Holds path handling that works on text alone to fixed answers: splitting and joining, ASCII case
 * folding, dropping the prefix of final paths, and deciding whether a final path is the place that
 * was walked. The inputs are literals and no file is created, so the paths need not exist. The
 * last test needs the most, since prefixes, letter case and one trailing backslash must not count
 * as differences there.
 */
#include <gtest/gtest.h>

#include "path_text.h"

namespace {

// The folder part keeps its closing backslash or drive colon, so folder and name put together give
// the input back: "C:" and "b.exe" from "C:b.exe". An empty path gains no backslash, which would
// turn it into the root of the current drive.
TEST(PathText, SplitsAndJoins) {
    EXPECT_EQ(IncludeBackslash(""), "");
    EXPECT_EQ(IncludeBackslash("C:"), "C:\\");
    EXPECT_EQ(IncludeBackslash("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(FolderPart("C:\\a\\b.exe"), "C:\\a\\");
    EXPECT_EQ(FolderPart("C:b.exe"), "C:");
    EXPECT_EQ(FolderPart("b.exe"), "");
    EXPECT_EQ(FileNamePart("C:\\a\\b.exe"), "b.exe");
    EXPECT_EQ(FileNamePart("C:b.exe"), "b.exe");
    EXPECT_EQ(FileNamePart("C:\\a\\"), "");
    // The bytes beside the letter ranges are the edge cases: @ and [ enclose A to Z, ` and {
    // enclose a to z. Bytes above ASCII stay as they are.
    EXPECT_EQ(LowerAsciiLetters("AbZ\xC9@["), "abz\xC9@[");
    EXPECT_EQ(UpperAsciiLetters("azA\xE9`{"), "AZA\xE9`{");
}

TEST(FinalPaths, LoseTheirPrefix) {
    EXPECT_EQ(WithoutFinalPathPrefix("\\\\?\\C:\\Program Files\\x"), "C:\\Program Files\\x");
    EXPECT_EQ(WithoutFinalPathPrefix("\\\\?\\UNC\\server\\share\\x"), "\\\\server\\share\\x");
    EXPECT_EQ(WithoutFinalPathPrefix("\\\\?\\C:\\"), "C:\\");
    EXPECT_EQ(WithoutFinalPathPrefix("C:\\x"), "C:\\x");
    EXPECT_EQ(WithoutFinalPathPrefix("\\\\server\\share"), "\\\\server\\share");
    EXPECT_EQ(WithoutFinalPathPrefix("\\\\?"), "\\\\?");
    EXPECT_EQ(WithoutFinalPathPrefix(""), "");
}

// An entry whose final path is anywhere but the walked place is a link.
TEST(FinalPaths, MatchOnlyTheWalkedPlaceBelowTheRoot) {
    const char* root = "\\\\?\\C:\\Program Files\\Kestrova";
    const struct {
        const char* label;
        const char* finalPath;
        const char* rootFinalPath;
        // For "a.txt" the one right answer is the root, a backslash and "a.txt". The file b.txt
        // beside it is false although it lies below the root.
        const char* relative;
        bool below;
    } cases[] = {
        {"file", "\\\\?\\C:\\Program Files\\Kestrova\\a.txt", root, "a.txt", true},
        {"folder walked with its backslash", "\\\\?\\C:\\Program Files\\Kestrova\\sub", root, "sub\\", true},
        {"the root itself", root, root, "", true},
        {"root answered with a backslash", "\\\\?\\C:\\Program Files\\Kestrova\\a",
         "\\\\?\\C:\\Program Files\\Kestrova\\", "a", true},
        {"letters in another case", "\\\\?\\c:\\PROGRAM FILES\\kestrova\\Sub\\A.TXT", root, "sub\\a.txt", true},
        {"only one side prefixed", "C:\\Program Files\\Kestrova\\a.txt", root, "a.txt", true},
        {"network share", "\\\\?\\UNC\\srv\\share\\k\\a", "\\\\?\\UNC\\srv\\share\\k", "a", true},
        {"share against its drive form", "\\\\?\\UNC\\srv\\share\\k\\a", "\\\\?\\C:\\share\\k", "a", false},
        {"link to a file outside", "\\\\?\\C:\\users\\me\\letter.txt", root, "letter.txt", false},
        {"link to a sibling inside", "\\\\?\\C:\\Program Files\\Kestrova\\b.txt", root, "a.txt", false},
        {"link to the root", root, root, "sub\\", false},
        {"a neighbour whose name begins with the root's", "\\\\?\\C:\\Program Files\\KestrovaX\\a", root, "a", false},
        {"answer longer than the walked path", "\\\\?\\C:\\Program Files\\Kestrova\\a.txt\\b", root, "a.txt", false},
        {"answer shorter than the walked path", "\\\\?\\C:\\Program Files\\Kestrova", root, "a", false},
        {"no answer", "", root, "a.txt", false},
        {"another drive", "\\\\?\\D:\\Program Files\\Kestrova\\a.txt", root, "a.txt", false},
        {"bytes above ASCII compare exactly", "\\\\?\\C:\\Program Files\\Kestrova\\\xC9t\xE9", root, "\xE9t\xE9",
         false},
        {"bytes above ASCII that match", "\\\\?\\C:\\Program Files\\Kestrova\\\xC9t\xE9", root, "\xC9T\xE9", true},
        {"two trailing backslashes are not one", "\\\\?\\C:\\Program Files\\Kestrova\\sub", root, "sub\\\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFinalPathBelow(c.finalPath, c.rootFinalPath, c.relative), c.below) << c.label;
}

}  // namespace
