#include <gtest/gtest.h>

#include "pending_operations.h"

namespace {

using namespace std::string_view_literals;

std::u16string Stored(std::u16string_view text) { return std::u16string(text); }
std::u16string Text(const std::vector<char16_t>& units) { return std::u16string(units.begin(), units.end()); }
std::vector<PendingOperation<char16_t>> Read(const std::u16string& stored) {
    return ReadPendingOperations(std::u16string_view(stored));
}
std::u16string Without(const std::u16string& stored, const std::vector<PendingOperation<char16_t>>& read,
                       const std::vector<bool>& removed) {
    return Text(WithoutPendingOperations(std::u16string_view(stored), read, removed));
}

// How the system and other programs leave the list: deletions (an empty
// target), renames (a "!" before a target that may be replaced), the closing
// empty string or none, and a last string cut short.
TEST(PendingOperations, ReadsWholePairsOnly) {
    const struct {
        const char* label;
        std::u16string stored;
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
    } cases[] = {
        {"nothing", Stored(u""), {}},
        {"the closing string alone", Stored(u"\0"sv), {}},
        {"one deletion, closed", Stored(u"\\??\\C:\\a\0\0\0"sv), {{u"\\??\\C:\\a", u""}}},
        {"one deletion, not closed", Stored(u"\\??\\C:\\a\0\0"sv), {{u"\\??\\C:\\a", u""}}},
        {"a rename then a deletion", Stored(u"\\??\\C:\\n\0!\\??\\C:\\o\0\\??\\C:\\d\0\0\0"sv),
         {{u"\\??\\C:\\n", u"!\\??\\C:\\o"}, {u"\\??\\C:\\d", u""}}},
        {"a source without its target", Stored(u"\\??\\C:\\a\0\0\\??\\C:\\b\0"sv), {{u"\\??\\C:\\a", u""}}},
        {"a last string cut short", Stored(u"\\??\\C:\\a\0\0\\??\\C:"sv), {{u"\\??\\C:\\a", u""}}},
        {"strings after the closing one", Stored(u"\\??\\C:\\a\0\0\0x\0y\0"sv), {{u"\\??\\C:\\a", u""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = Read(c.stored);
        ASSERT_EQ(read.size(), c.pairs.size());
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].source, c.pairs[i].first);
            EXPECT_EQ(read[i].target, c.pairs[i].second);
        }
    }
}

// Removing pairs keeps every other code unit where it was: others' pairs, the
// closing string, and anything the list holds after its last whole pair.
TEST(PendingOperations, RemovesOnlyTheChosenPairs) {
    const std::u16string stored =
        Stored(u"\\??\\C:\\ours\\a\0\0\\??\\D:\\theirs\0!\\??\\D:\\x\0\\??\\C:\\ours\\\0\0\0tail"sv);
    const auto read = Read(stored);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(Without(stored, read, {true, false, true}),
              Stored(u"\\??\\D:\\theirs\0!\\??\\D:\\x\0\0tail"sv));
    EXPECT_EQ(Without(stored, read, {false, false, false}), stored);
    EXPECT_EQ(Without(stored, read, {false, true}),
              Stored(u"\\??\\C:\\ours\\a\0\0\\??\\C:\\ours\\\0\0\0tail"sv));
    EXPECT_EQ(Without(stored, read, {true, true, true}), Stored(u"\0tail"sv));
    // Texts that are no valid UTF-16 stay as they were, unit for unit.
    const std::u16string odd = Stored(u"\xD800x\0\0\\??\\C:\\ours\0\0\0"sv);
    const auto oddRead = Read(odd);
    ASSERT_EQ(oddRead.size(), 2u);
    EXPECT_EQ(Without(odd, oddRead, {false, true}), Stored(u"\xD800x\0\0\0"sv));
}

TEST(PendingOperations, NameLocalPathsOnly) {
    const struct {
        std::u16string_view stored;
        std::u16string_view path;
    } cases[] = {
        {u"\\??\\C:\\Program Files\\x", u"C:\\Program Files\\x"},
        {u"\\\\?\\c:\\x", u"c:\\x"},
        {u"C:\\x", u"C:\\x"},
        {u"\\??\\UNC\\server\\share\\x", u""},
        {u"\\??\\C:", u""},
        {u"\\Device\\HarddiskVolume1\\x", u""},
        {u"!\\??\\C:\\x", u""},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(PendingOperationPath(c.stored), c.path) << std::string(c.stored.begin(), c.stored.end());
}

}  // namespace
