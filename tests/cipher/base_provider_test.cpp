// A machine whose default full-RSA provider is the Base provider, which cannot make
// a 128-bit RC4 key. Runs in a Wine prefix of its own: it changes the user's default
// provider, which every other CryptoAPI caller of the prefix would see.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "component_cipher.h"
#include "harness.h"
#include "letter_pairs.h"
#include "process_provider.h"
#include "setup_cipher.h"
#include "stored_form.h"

namespace {

const char kUserDefaultKey[] = "Software\\Microsoft\\Cryptography\\Provider Type 001";
// A value the toolbar stored for module key "kestrova" on a machine that could make the key.
const char kStoredSecret[] = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDDONLPHABHDDEOMBKGPGIGLDOONEILMIEPLGMECFKNJHM";

// Each test starts without a process context, so the first operation acquires
// one from the default provider that the test has set.
class BaseProviderAsDefault : public ::testing::Test {
protected:
    void SetUp() override {
        harness::SetRegString(HKEY_CURRENT_USER, kUserDefaultKey, "Name", MS_DEF_PROV_A);
        ReleaseProcessProvider();
    }
    void TearDown() override {
        harness::DeleteRegTree(HKEY_CURRENT_USER, kUserDefaultKey);
        ReleaseProcessProvider();
    }
};

TEST_F(BaseProviderAsDefault, TheDefaultProviderIsTheBaseOne) {
    // Otherwise the tests below would prove nothing.
    HCRYPTPROV provider = ProcessProvider();
    ASSERT_NE(provider, 0u);
    char name[256] = "";
    DWORD length = sizeof name;
    EXPECT_TRUE(CryptGetProvParam(provider, PP_NAME, reinterpret_cast<BYTE*>(name), &length, 0));
    EXPECT_STREQ(name, MS_DEF_PROV_A);
}

TEST_F(BaseProviderAsDefault, TheSetupProgramReadsNoKeyAndLetsTheCallerSaySo) {
    // No key: nullopt, for the setup program to show its message (see the setup tests).
    EXPECT_EQ(LetterPairsToText(kStoredSecret, "KESTROVA"), std::nullopt);
    EXPECT_EQ(RC4ToText(*LetterPairsToBytes(kStoredSecret), "KESTROVA"), std::nullopt);
    // A plain value needs no key.
    EXPECT_EQ(LetterPairsToText("BGCGDG", "KESTROVA"), "abc");
}

TEST_F(BaseProviderAsDefault, TheComponentFailsRatherThanMakeAShortKey) {
    EXPECT_EQ(EncryptToRawForm("MYBAR", "text"), std::nullopt);
    EXPECT_EQ(EncryptText("MYBAR", "text"), std::nullopt);
    EXPECT_EQ(DecryptText("MYBAR", "R1C243T4O5R6M7E8abcdefghijklmnopqrst"), std::nullopt);
    EXPECT_EQ(EncryptToStoredForm("KESTROVA", "secret"), std::nullopt);
}

TEST_F(BaseProviderAsDefault, AProviderThatCannotBeAcquiredIsTriedAgainLater) {
    harness::SetRegString(HKEY_CURRENT_USER, kUserDefaultKey, "Name", "No Such Provider");
    EXPECT_EQ(ProcessProvider(), 0u);
    EXPECT_EQ(LetterPairsToText(kStoredSecret, "KESTROVA"), std::nullopt);
    EXPECT_EQ(EncryptText("MYBAR", "text"), std::nullopt);
    // Once the provider can be had, the next call gets it: no failure is kept.
    harness::SetRegString(HKEY_CURRENT_USER, kUserDefaultKey, "Name", MS_ENHANCED_PROV_A);
    EXPECT_EQ(LetterPairsToText(kStoredSecret, "KESTROVA"), "secret");
}

}  // namespace
