// A machine whose default full-RSA provider is the Base provider, which cannot make
// a 128-bit RC4 key. Runs in a Wine prefix of its own: it changes the user's default
// provider, which every other CryptoAPI caller of the prefix would see.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "component_cipher.h"
#include "harness.h"
#include "letter_pairs.h"
#include "setup_cipher.h"
#include "win32/handles.h"

namespace {

const char kUserDefaultKey[] = "Software\\Microsoft\\Cryptography\\Provider Type 001";

// Answers the first message box titled `caption` of this process with OK and tells what it showed.
struct BoxAnswerer {
    std::string caption;
    std::optional<harness::Dialog> seen;

    static DWORD WINAPI Run(void* self) {
        auto* answerer = static_cast<BoxAnswerer*>(self);
        for (int tries = 0; tries < 200; ++tries) {
            HWND box = FindWindowA("#32770", answerer->caption.c_str());
            if (box) {
                answerer->seen = harness::DescribeDialog(box);
                harness::PressButton(box, IDOK);
                return 0;
            }
            Sleep(50);
        }
        return 1;
    }
};

class BaseProviderAsDefault : public ::testing::Test {
protected:
    void SetUp() override { harness::SetRegString(HKEY_CURRENT_USER, kUserDefaultKey, "Name", MS_DEF_PROV_A); }
    void TearDown() override { harness::DeleteRegTree(HKEY_CURRENT_USER, kUserDefaultKey); }
};

TEST_F(BaseProviderAsDefault, TheDefaultProviderIsTheBaseOne) {
    // Otherwise the tests below would prove nothing.
    HCRYPTPROV provider = 0;
    ASSERT_TRUE(CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    char name[256] = "";
    DWORD length = sizeof name;
    EXPECT_TRUE(CryptGetProvParam(provider, PP_NAME, reinterpret_cast<BYTE*>(name), &length, 0));
    CryptReleaseContext(provider, 0);
    EXPECT_STREQ(name, MS_DEF_PROV_A);
}

TEST_F(BaseProviderAsDefault, TheSetupProgramSaysSoAndReadsNothing) {
    // A value the toolbar stored for module key "kestrova" on a machine that could make the key.
    const std::string stored = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDDONLPHABHDDEOMBKGPGIGLDOONEILMIEPLGMECFKNJHM";
    BoxAnswerer answerer{"uninstall", std::nullopt};
    UniqueKernelHandle watcher(CreateThread(nullptr, 0, BoxAnswerer::Run, &answerer, 0, nullptr));
    ASSERT_TRUE(watcher);
    EXPECT_EQ(LetterPairsToText(stored, "kestrova"), "");
    WaitForSingleObject(watcher.get(), 15000);
    ASSERT_TRUE(answerer.seen) << "no message box";
    EXPECT_EQ(*answerer.seen, harness::Box("uninstall", "System error: RC4ToText SetKey", harness::Icon::None, {IDOK}));
    // A plain value needs no key and shows nothing.
    EXPECT_EQ(LetterPairsToText("BGCGDG", "kestrova"), "abc");
}

TEST_F(BaseProviderAsDefault, TheComponentFailsRatherThanMakeAShortKey) {
    EXPECT_EQ(EncryptToRawForm("MYBAR", "text"), std::nullopt);
    EXPECT_EQ(EncryptText("MYBAR", "text"), std::nullopt);
    EXPECT_EQ(DecryptText("MYBAR", "R1C243T4O5R6M7E8abcdefghijklmnopqrst"), std::nullopt);
}

}  // namespace
