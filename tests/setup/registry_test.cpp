// The registry operations against Wine's real registry.
#include <gtest/gtest.h>

#include <sddl.h>

#include "harness.h"
#include "registry.h"
#include "win32/handles.h"

using namespace harness;

namespace {

// Everything the tests write under HKEY_CURRENT_USER lies below this key, which the fixture
// deletes whole. A test that writes elsewhere has to clean up after itself, as the classes root
// test does.
const char kKey[] = "Software\\KestrovaRegistryTest";

class RegistryOperations : public ::testing::Test {
protected:
    // Deleting before each test as well as after it keeps values left by a run that was stopped
    // midway from satisfying or upsetting the next one.
    void SetUp() override { DeleteRegTree(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryOperations, ReadsOnlyStringValuesWhateverTheirStoredSize) {
    const struct {
        const char* name;
        DWORD type;
        // The lengths are given explicitly because a plain literal would end at its first zero. So
        // "plain" stores four bytes with the terminator, and "unterminated" stores three without
        // one.
        std::string stored;
        // Text ends at the first stored zero, so "ab\0cd\0" reads as "ab". Types other than REG_SZ
        // give an empty text, expandable strings included.
        const char* read;
    } cases[] = {
        {"plain", REG_SZ, std::string("abc\0", 4), "abc"},
        {"unterminated", REG_SZ, "abc", "abc"},
        {"embeddedZero", REG_SZ, std::string("ab\0cd\0", 6), "ab"},
        {"empty", REG_SZ, "", ""},
        {"onlyZero", REG_SZ, std::string("\0", 1), ""},
        {"expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), ""},
        {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), ""},
        {"binary", REG_BINARY, "abc", ""},
        {"dword", REG_DWORD, std::string("\x01\0\0\0", 4), ""},
        {"", REG_SZ, std::string("default\0", 8), "default"},
        // Stored through the ANSI function (code page 1252), read as UTF-8.
        {"high", REG_SZ, std::string("\xE9\xFF\x80\0", 4), "\xC3\xA9\xC3\xBF\xE2\x82\xAC"},
    };
    for (const auto& c : cases) SetRegValue(HKEY_CURRENT_USER, kKey, c.name, c.type, c.stored);
    for (const auto& c : cases) {
        EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, c.name), c.read) << c.name;
        // An empty text alone does not tell whether a value is there: "dword" reads as empty yet
        // exists, while "missing" further down reads as empty and does not.
        EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, kKey, c.name)) << c.name;
    }
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, std::string("\\") + kKey, "plain"), "abc");  // a leading backslash is dropped
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, "missing"), "");
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, kKey, "missing"));
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\KestrovaNoSuchKey", "plain"), "");
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, "Software\\KestrovaNoSuchKey", ""));
}

TEST_F(RegistryOperations, ReadsALongValue) {
    // 70,000 characters are more than a 16-bit length can count (65,535), so a reader that cuts
    // its result at such a size fails the comparison.
    const std::string longText(70000, 'x');
    SetRegString(HKEY_CURRENT_USER, kKey, "long", longText);
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, "long"), longText);
}

TEST_F(RegistryOperations, WritesStringValuesWithTheirZeroCountedAndCreatesKeys) {
    // Neither Sub nor Deeper exists yet, so one write has to create both levels.
    EXPECT_TRUE(WriteRegistryText(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", "Name", "value"));
    EXPECT_TRUE(WriteRegistryText(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", "", "default"));
    // The raw type and bytes are checked because ReadRegistryText also accepts unterminated text
    // and would hide a missing zero.
    auto value = GetRegValue(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", "Name");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, DWORD(REG_SZ));
    EXPECT_EQ(value->data, std::string("value\0", 6));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", ""), "default");

    EXPECT_TRUE(WriteRegistryTexts(HKEY_CURRENT_USER, kKey, {{"Empty", ""}, {"Other", "o"}}));
    // An empty text is still stored as one byte, its terminator, and not as a value of size zero.
    EXPECT_EQ(GetRegValue(HKEY_CURRENT_USER, kKey, "Empty")->data, std::string("\0", 1));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kKey, "Other"), "o");

    // Text the code page spells is stored as the ANSI function stores it, byte for byte.
    EXPECT_TRUE(WriteRegistryText(HKEY_CURRENT_USER, kKey, "Caf\xC3\xA9 \xE2\x82\xAC", "na\xC3\xAFve \xC3\xBC"));
    // The name is converted as well as the data: the UTF-8 bytes C3 A9 become E9 and E2 82 AC
    // become 80, so the raw lookup needs the code page spelling.
    auto high = GetRegValue(HKEY_CURRENT_USER, kKey, "Caf\xE9 \x80");
    ASSERT_TRUE(high);
    // The nine UTF-8 bytes written shrink to seven, since two letters go from two bytes to one;
    // the terminator makes eight.
    EXPECT_EQ(high->data, std::string("na\xEFve \xFC\0", 8));
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, kKey, "Caf\xC3\xA9 \xE2\x82\xAC"), "na\xC3\xAFve \xC3\xBC");
}

TEST_F(RegistryOperations, WritesThatCannotBeMadeSaySo) {
    // A key name longer than the system allows cannot be created.
    const std::string tooLong = std::string(kKey) + "\\" + std::string(300, 'k');
    // The 300 letters form a single key name, and the limit of 255 characters applies to each name
    // in a path, not to the path as a whole.
    EXPECT_FALSE(WriteRegistryText(HKEY_CURRENT_USER, tooLong, "Name", "value"));
    EXPECT_FALSE(WriteRegistryTexts(HKEY_CURRENT_USER, tooLong, {{"Name", "value"}}));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, tooLong));
    // Nor can a value be written into a key opened without the right to set values.
    SetRegString(HKEY_CURRENT_USER, kKey, "v", "1");
    UniqueRegKey readOnly = OpenKeyReadOnly(HKEY_CURRENT_USER, kKey);
    ASSERT_TRUE(readOnly);
    // The key exists and the value could be replaced through another handle; the write fails only
    // because of the rights this handle was opened with.
    EXPECT_FALSE(SetStringValue(readOnly.get(), "v", "2"));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kKey, "v"), "1");
}

TEST_F(RegistryOperations, DeletesValuesWithoutCreatingKeys) {
    SetRegString(HKEY_CURRENT_USER, kKey, "InsVer", "3");
    EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, kKey, "InsVer"));
    EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kKey, "InsVer"));
    EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, kKey, "InsVer"));  // already gone
    // Success means that the value is not there afterwards, so a missing key counts too. The next
    // check makes sure that the key was not created just to look into it.
    EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, std::string(kKey) + "\\Missing", "InsVer"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Missing"));
}

TEST_F(RegistryOperations, DeletesANestedKeyTreeAndLeavesItsSiblings) {
    const std::string base = std::string(kKey) + "\\Tree";
    // A holds two subkeys, one of them with a subkey of its own, so the deletion has to go down
    // several levels and also go on to the next subkey at the same level.
    for (const char* sub : {"\\A\\A1\\A11", "\\A\\A2", "\\B", "\\C\\C1"})
        SetRegString(HKEY_CURRENT_USER, base + sub, "v", "1");
    SetRegString(HKEY_CURRENT_USER, base, "top", "1");
    SetRegString(HKEY_CURRENT_USER, std::string(kKey) + "\\Sibling", "v", "1");

    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, base));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, base));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Sibling"));

    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, base));  // missing: nothing to do
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, std::string("\\") + kKey + "\\Sibling"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Sibling"));
    // Tree and Sibling were its only contents, yet the emptied parent stays: deleting a key does
    // not climb to the keys above it.
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kKey));

    SetRegString(HKEY_CURRENT_USER, std::string(kKey) + "\\Leaf", "v", "1");
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, std::string(kKey) + "\\Leaf"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Leaf"));
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, std::string(kKey) + "\\Leaf"));  // already gone
}

// Only a key or value that is not there counts as deleted: one that refuses
// to be opened (access denied) is a failure, not "already deleted".
// A registry link (REG_OPTION_CREATE_LINK) to a key of HKCU at `link`, also of HKCU.
void MakeLink(const std::string& link, const std::string& target) {
    UniqueRegKey user;
    DWORD size = 0;
    union {
        TOKEN_USER user;
        BYTE bytes[256];
    } information;
    UniqueKernelHandle token;
    char* sid = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) &&
                GetTokenInformation(token.get(), TokenUser, &information, sizeof information, &size) &&
                ConvertSidToStringSidA(information.user.User.Sid, &sid));
    const std::wstring path = Wide("\\Registry\\User\\" + std::string(sid) + "\\" + target);
    LocalFree(sid);
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(link).c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(path.data()),
                             static_cast<DWORD>(path.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Deletes a link of HKCU itself, if there is one at `path`: a link whose
// target is gone makes Wine's own tree deletion end the process.
void DeleteLinkIfThere(const std::string& path) {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | DELETE,
                      key.put()) != ERROR_SUCCESS)
        return;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS ||
        type != REG_LINK)
        return;
    using NtDeleteKeyFunction = LONG(NTAPI*)(HANDLE);
    reinterpret_cast<NtDeleteKeyFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")))(key.get());
}

// RegDeleteKey follows a link and deletes its target; the tree deletion
// deletes the link itself, whether it is the key or one of its subkeys.
TEST_F(RegistryOperations, ALinkInTheTreeIsDeletedAsItselfAndWhatItPointsToStays) {
    const std::string target = std::string(kKey) + "-target";
    const std::string links[] = {std::string(kKey), std::string(kKey) + "\\Sub\\Link"};
    const auto removeLinks = [&] {
        for (const std::string& link : links) DeleteLinkIfThere(link);
        DeleteRegTree(HKEY_CURRENT_USER, kKey);
        DeleteRegTree(HKEY_CURRENT_USER, target);
    };
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        removeLinks();
        SetRegString(HKEY_CURRENT_USER, target + "\\Inner", "Keep", "yes");
        MakeLink(link, target);
        ASSERT_EQ(GetRegString(HKEY_CURRENT_USER, link + "\\Inner", "Keep"), "yes");
        EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, kKey));
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kKey));
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, target + "\\Inner", "Keep"), "yes");
    }
    removeLinks();
}

// Only a key or value that is not there counts as deleted: one that refuses
// to be opened (access denied) is a failure, not "already deleted".
TEST_F(RegistryOperations, AKeyThatRefusesToBeOpenedIsNotDeleted) {
    const std::string guarded = std::string(kKey) + "\\Guarded";
    SetRegString(HKEY_CURRENT_USER, guarded, "InsVer", "3");
    {
        // The refusal lasts only as long as this object, so the braces matter: the value can be
        // read again after this block, and the key deleted after the next one.
        WriteRefusingKey refusing(HKEY_CURRENT_USER, guarded, true);
        const Outcome tree = DeleteRegistryTree(HKEY_CURRENT_USER, guarded);
        EXPECT_FALSE(tree);
        // The outcome carries the system's error code besides converting to false, which sets a
        // refusal apart from other failures.
        EXPECT_EQ(tree.Error(), DWORD(ERROR_ACCESS_DENIED));
        const Outcome value = DeleteRegistryValue(HKEY_CURRENT_USER, guarded, "InsVer");
        EXPECT_FALSE(value);
        EXPECT_EQ(value.Error(), DWORD(ERROR_ACCESS_DENIED));
        // Its parent cannot go either while it stays.
        EXPECT_FALSE(DeleteRegistryTree(HKEY_CURRENT_USER, kKey));
    }
    // None of the three refused deletions, the parent's included, took the value with it.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, guarded, "InsVer"), "3");
    {
        // Readable but not writable: a value it does not hold is gone already.
        WriteRefusingKey refusing(HKEY_CURRENT_USER, guarded);
        EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, guarded, "Missing"));
        // The same refusal gives success for "Missing" and failure here, because this value is
        // there and stays.
        EXPECT_FALSE(DeleteRegistryValue(HKEY_CURRENT_USER, guarded, "InsVer"));
    }
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, guarded));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, guarded));
    // A name longer than any key may have names no key: there is nothing to delete.
    const std::string tooLong = std::string(kKey) + "\\" + std::string(300, 'k');
    // The same kind of name makes a write fail, but a deletion succeeds, as no such key can exist.
    const Outcome longTree = DeleteRegistryTree(HKEY_CURRENT_USER, tooLong);
    EXPECT_TRUE(longTree) << longTree.Error();
    const Outcome longValue = DeleteRegistryValue(HKEY_CURRENT_USER, tooLong, "InsVer");
    EXPECT_TRUE(longValue) << longValue.Error();
}

TEST_F(RegistryOperations, ClassesRootReadsAndWrites) {
    const std::string key = "KestrovaRegistryTest\\Marker";
    EXPECT_TRUE(WriteRegistryText(HKEY_CLASSES_ROOT, key, "", "C:\\x\\tivra.dll"));
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, key, ""), "C:\\x\\tivra.dll");
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, key));
    // This is both the check and the cleanup, since the key lies outside what the fixture deletes.
    // The checks before it are EXPECT and not ASSERT, so a failure there still reaches this line.
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CLASSES_ROOT, "KestrovaRegistryTest"));
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "KestrovaRegistryTest"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, key));
}

TEST_F(RegistryOperations, CommandsAreReadAsStoredWhetherPlainOrExpandable) {
    SetRegString(HKEY_CURRENT_USER, kKey, "plain", "\"C:\\b.exe\" -x");
    SetRegString(HKEY_CURRENT_USER, kKey, "expand", "\"%ProgramFiles%\\b.exe\"", REG_EXPAND_SZ);
    SetRegValue(HKEY_CURRENT_USER, kKey, "binary", REG_BINARY, "abc");
    EXPECT_EQ(ReadRegistryCommand(HKEY_CURRENT_USER, kKey, "plain"), "\"C:\\b.exe\" -x");
    // The variable comes back unexpanded, so expanding it is left to the caller. ReadRegistryText
    // would give an empty text for this type.
    EXPECT_EQ(ReadRegistryCommand(HKEY_CURRENT_USER, kKey, "expand"), "\"%ProgramFiles%\\b.exe\"");
    EXPECT_EQ(ReadRegistryCommand(HKEY_CURRENT_USER, kKey, "binary"), "");
    EXPECT_EQ(ReadRegistryCommand(HKEY_CURRENT_USER, kKey, "missing"), "");
}

}  // namespace
