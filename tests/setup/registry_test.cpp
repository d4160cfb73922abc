// The registry operations against Wine's real registry.
#include <gtest/gtest.h>

#include "harness.h"
#include "registry.h"

using namespace harness;

namespace {

const char kKey[] = "Software\\KestrovaRegistryTest";

class RegistryOperations : public ::testing::Test {
protected:
    void SetUp() override { DeleteRegTree(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { DeleteRegTree(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryOperations, ReadsOnlyStringValuesWhateverTheirStoredSize) {
    const struct {
        const char* name;
        DWORD type;
        std::string stored;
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
        {"high", REG_SZ, std::string("\xE9\xFF\x80\0", 4), "\xE9\xFF\x80"},
    };
    for (const auto& c : cases) SetRegValue(HKEY_CURRENT_USER, kKey, c.name, c.type, c.stored);
    for (const auto& c : cases) {
        EXPECT_EQ(ReadUserValue(kKey, c.name), c.read) << c.name;
        EXPECT_TRUE(HasRegValue(HKEY_CURRENT_USER, kKey, c.name)) << c.name;
    }
    EXPECT_EQ(ReadUserValue(std::string("\\") + kKey, "plain"), "abc");  // a leading backslash is dropped
    EXPECT_EQ(ReadUserValue(kKey, "missing"), "");
    EXPECT_FALSE(HasRegValue(HKEY_CURRENT_USER, kKey, "missing"));
    EXPECT_EQ(ReadUserValue("Software\\KestrovaNoSuchKey", "plain"), "");
    EXPECT_FALSE(HasRegValue(HKEY_CURRENT_USER, "Software\\KestrovaNoSuchKey", ""));
}

TEST_F(RegistryOperations, ReadsALongValue) {
    const std::string longText(70000, 'x');
    SetRegString(HKEY_CURRENT_USER, kKey, "long", longText);
    EXPECT_EQ(ReadUserValue(kKey, "long"), longText);
}

TEST_F(RegistryOperations, WritesStringValuesWithTheirZeroCountedAndCreatesKeys) {
    WriteUserValue(std::string(kKey) + "\\Sub\\Deeper", "Name", "value");
    WriteUserValue(std::string(kKey) + "\\Sub\\Deeper", "", "default");
    auto value = GetRegValue(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", "Name");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, DWORD(REG_SZ));
    EXPECT_EQ(value->data, std::string("value\0", 6));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub\\Deeper", ""), "default");

    WriteUserValue(kKey, "Empty", "");
    EXPECT_EQ(GetRegValue(HKEY_CURRENT_USER, kKey, "Empty")->data, std::string("\0", 1));
}

TEST_F(RegistryOperations, DeletesValuesWithoutCreatingKeys) {
    SetRegString(HKEY_CURRENT_USER, kKey, "InsVer", "3");
    DeleteUserValue(kKey, "InsVer");
    EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, kKey, "InsVer"));
    DeleteUserValue(kKey, "InsVer");  // already gone: nothing happens
    DeleteUserValue(std::string(kKey) + "\\Missing", "InsVer");
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Missing"));
}

TEST_F(RegistryOperations, DeletesANestedKeyTreeAndLeavesItsSiblings) {
    const std::string base = std::string(kKey) + "\\Tree";
    for (const char* sub : {"\\A\\A1\\A11", "\\A\\A2", "\\B", "\\C\\C1"})
        SetRegString(HKEY_CURRENT_USER, base + sub, "v", "1");
    SetRegString(HKEY_CURRENT_USER, base, "top", "1");
    SetRegString(HKEY_CURRENT_USER, std::string(kKey) + "\\Sibling", "v", "1");

    DeleteUserKey(base);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, base));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Sibling"));

    DeleteUserKey(base);  // missing: nothing happens
    DeleteKeyTree(HKEY_CURRENT_USER, std::string("\\") + kKey + "\\Sibling");
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Sibling"));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kKey));
}

TEST_F(RegistryOperations, ClassesRootReadsAndWrites) {
    const std::string key = "KestrovaRegistryTest\\Marker";
    WriteClassesValue(key, "", "C:\\x\\tivra.dll");
    EXPECT_EQ(ReadClassesValue(key, ""), "C:\\x\\tivra.dll");
    DeleteKeyTree(HKEY_CLASSES_ROOT, "KestrovaRegistryTest");
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, "KestrovaRegistryTest"));
}

}  // namespace
