// Kestrova.dll loaded as the browser loads it, with the documented settings file
// beside it, through the test host and the xpcom.dll stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "cipher_format.h"
#include "component_cipher.h"
#include "component_host.h"
#include "contract_id.h"
#include "harness.h"
#include "xpcom_stand_in.h"

using namespace std::string_literals;
using namespace host;

namespace {

// The component's class ID, which is also its interface's ID.
constexpr nsCID kKestrovaCID = {0x39390349, 0xD551, 0x4659, {0xAC, 0xDC, 0x22, 0xEB, 0xF7, 0x7D, 0x58, 0x6F}};
constexpr nsIID kOtherIID = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

using GetModuleProc = nsresult (*)(nsIComponentManager*, nsIFile*, void** result);

// NSGetModule by its exact name, as the browser looks it up.
GetModuleProc FindGetModule(HMODULE library) {
    return reinterpret_cast<GetModuleProc>(reinterpret_cast<void (*)()>(GetProcAddress(library, "NSGetModule")));
}

class KestrovaHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = harness::FreshFolder("kestrova_host");
        harness::CopyFileOrFail(harness::BuildFolder() + "component\\Kestrova.dll", folder_ + "Kestrova.dll");
        harness::CopyFileOrFail(harness::UnixToWindowsPath(KESTROVA_SETTINGS_FILE), folder_ + "Kestrova.ini");
    }

    void SetUp() override {
        ASSERT_EQ(StandInLiveBlocks(), 0);
        library_ = LoadLibraryA((folder_ + "Kestrova.dll").c_str());
        ASSERT_NE(library_, nullptr) << GetLastError();
        GetModuleProc getModule = FindGetModule(library_);
        ASSERT_NE(getModule, nullptr);
        ASSERT_EQ(getModule(&manager_, &file_, &module_), NS_OK);
        ASSERT_NE(module_, nullptr);
    }

    void TearDown() override {
        if (module_) {
            EXPECT_EQ(ReleaseSlot(module_), 0u) << "the module holds one reference after NSGetModule";
        }
        if (library_) FreeLibrary(library_);
        EXPECT_EQ(StandInLiveBlocks(), 0) << "blocks left in the browser's heap";
        EXPECT_EQ(StandInForeignFrees(), 0);
        EXPECT_EQ(manager_.count, 1u) << "references to the component manager left";
        EXPECT_EQ(file_.count, 1u) << "references to the location left";
    }

    void* Factory() {
        void* factory = nullptr;
        EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kKestrovaCID, &nsIFactory::kIID, &factory), NS_OK);
        return factory;
    }

    // An object made as the script makes it, by the factory with the interface's ID.
    void* Command() {
        void* factory = Factory();
        void* object = nullptr;
        EXPECT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &object), NS_OK);
        ReleaseSlot(factory);
        return object;
    }

    TextResult EncryptString(void* object, const char* passPhrase, const char* plain) {
        char* result = reinterpret_cast<char*>(1);  // the method must overwrite it
        nsresult status = CallSlot(object, kEncryptString, passPhrase, plain, &result);
        return TakeResult(status, result);
    }
    TextResult DecryptString(void* object, const char* passPhrase, const char* encrypted) {
        char* result = reinterpret_cast<char*>(1);
        nsresult status = CallSlot(object, kDecryptString, passPhrase, encrypted, &result);
        return TakeResult(status, result);
    }
    TextResult EncryptFile(void* object, const std::string& path) {
        char* result = reinterpret_cast<char*>(1);
        nsresult status = CallSlot(object, kEncryptFile, path.c_str(), &result);
        return TakeResult(status, result);
    }
    TextResult DecryptFile(void* object, const std::string& path) {
        char* result = reinterpret_cast<char*>(1);
        nsresult status = CallSlot(object, kDecryptFile, path.c_str(), &result);
        return TakeResult(status, result);
    }

    static std::string folder_;
    HMODULE library_ = nullptr;
    ComponentManager manager_;
    StubFile file_;
    void* module_ = nullptr;
};
std::string KestrovaHost::folder_;

TEST_F(KestrovaHost, ExportsNSGetModuleUndecoratedAndMakesOneModuleAReference) {
    EXPECT_EQ(GetProcAddress(library_, "NSGetModule@12"), nullptr);
    EXPECT_EQ(GetProcAddress(library_, "_NSGetModule"), nullptr);
    EXPECT_EQ(GetProcAddress(library_, reinterpret_cast<LPCSTR>(1)), GetProcAddress(library_, "NSGetModule"));
    EXPECT_EQ(StandInLiveBlocks(), 1);
    EXPECT_EQ(AddRefSlot(module_), 2u);
    EXPECT_EQ(ReleaseSlot(module_), 1u);
    void* same = nullptr;
    EXPECT_EQ(QueryInterfaceSlot(module_, nsIModule::kIID, &same), NS_OK);
    EXPECT_EQ(same, module_);
    EXPECT_EQ(ReleaseSlot(module_), 1u);
    void* none = module_;
    EXPECT_EQ(QueryInterfaceSlot(module_, nsIFactory::kIID, &none), NS_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(KestrovaHost, RegistersItsOneComponentAtItsLocation) {
    ASSERT_EQ(CallSlot(module_, kRegisterSelf, &manager_, &file_, "rel:Kestrova.dll", "application/x-mozilla-native"),
              NS_OK);
    ASSERT_EQ(manager_.registered.size(), 1u);
    const FactoryLocation& entry = manager_.registered[0];
    EXPECT_EQ(entry.cid, kKestrovaCID);
    EXPECT_EQ(entry.className, "Kestrova Bar for Firefox");
    EXPECT_EQ(entry.contractID, KESTROVA_CONTRACT_ID);
    EXPECT_EQ(entry.contractID.rfind("@", 0), 0u);
    EXPECT_EQ(entry.contractID.substr(entry.contractID.size() - 22), "/install/KestrovaBar;1");
    EXPECT_EQ(entry.file, &file_);
    EXPECT_EQ(entry.loaderStr, "rel:Kestrova.dll");
    EXPECT_EQ(entry.type, "application/x-mozilla-native");

    EXPECT_EQ(CallSlot(module_, kUnregisterSelf, &manager_, &file_, "rel:Kestrova.dll"), NS_OK);
    ASSERT_EQ(manager_.unregistered.size(), 1u);
    EXPECT_EQ(manager_.unregistered[0].cid, kKestrovaCID);
    EXPECT_EQ(manager_.unregistered[0].file, &file_);

    PRBool canUnload = PR_TRUE;
    EXPECT_EQ(CallSlot(module_, kCanUnload, &manager_, &canUnload), NS_OK);
    EXPECT_EQ(canUnload, PR_FALSE);
}

TEST_F(KestrovaHost, ARefusedRegistrationIsReported) {
    manager_.registerResult = NS_ERROR_FAILURE;
    EXPECT_EQ(CallSlot(module_, kRegisterSelf, &manager_, &file_, "rel:Kestrova.dll", "application/x-mozilla-native"),
              NS_ERROR_FAILURE);
}

TEST_F(KestrovaHost, HandsOutAFactoryForItsClassIdOnly) {
    void* factory = &manager_;
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kOtherIID, &nsIFactory::kIID, &factory),
              NS_ERROR_FACTORY_NOT_REGISTERED);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kKestrovaCID, &nsIFactory::kIID,
                       static_cast<void**>(nullptr)),
              NS_ERROR_INVALID_POINTER);
    factory = &manager_;
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kKestrovaCID, &kOtherIID, &factory), NS_NOINTERFACE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(StandInLiveBlocks(), 1) << "the refused factory was not destroyed";

    factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(StandInLiveBlocks(), 2);
    EXPECT_EQ(CallSlot(factory, kLockFactory, PR_TRUE), NS_OK);
    EXPECT_EQ(CallSlot(factory, kLockFactory, PR_FALSE), NS_OK);
    EXPECT_EQ(AddRefSlot(factory), 2u);
    EXPECT_EQ(ReleaseSlot(factory), 1u);
    EXPECT_EQ(ReleaseSlot(factory), 0u);
    EXPECT_EQ(StandInLiveBlocks(), 1);
}

TEST_F(KestrovaHost, FactoryRefusesAggregationBeforeAllocating) {
    void* factory = Factory();
    long allocations = StandInAllocations();
    void* object = &manager_;
    EXPECT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(&manager_), &kKestrovaCID, &object),
              NS_ERROR_NO_AGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(StandInAllocations(), allocations);
    ReleaseSlot(factory);
}

TEST_F(KestrovaHost, AnUnknownInterfaceDestroysTheNewObject) {
    void* factory = Factory();
    long allocations = StandInAllocations();
    long live = StandInLiveBlocks();
    for (const nsIID* iid : {&kOtherIID, &nsIFactory::kIID, &nsIModule::kIID}) {
        void* object = &manager_;
        EXPECT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), iid, &object), NS_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(StandInAllocations(), allocations + 3) << "each attempt made its object";
    EXPECT_EQ(StandInLiveBlocks(), live) << "and destroyed it";
    ReleaseSlot(factory);
}

TEST_F(KestrovaHost, NoMemoryForTheObject) {
    void* factory = Factory();
    StandInFailNextAllocation();
    void* object = &manager_;
    EXPECT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &object),
              NS_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(object, nullptr);
    ReleaseSlot(factory);
}

TEST_F(KestrovaHost, ObjectCountsPlainlyAndDiesAtZeroOnce) {
    void* factory = Factory();
    for (const nsIID* iid : {&kKestrovaCID, &nsISupports::kIID}) {
        void* object = nullptr;
        ASSERT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), iid, &object), NS_OK);
        ASSERT_NE(object, nullptr);
        long live = StandInLiveBlocks();
        EXPECT_EQ(AddRefSlot(object), 2u) << "1 after creation";
        void* same = nullptr;
        EXPECT_EQ(QueryInterfaceSlot(object, nsISupports::kIID, &same), NS_OK);
        EXPECT_EQ(same, object);
        EXPECT_EQ(QueryInterfaceSlot(object, kKestrovaCID, &same), NS_OK);
        EXPECT_EQ(same, object);
        void* none = object;
        EXPECT_EQ(QueryInterfaceSlot(object, kOtherIID, &none), NS_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(ReleaseSlot(object), 3u);
        EXPECT_EQ(ReleaseSlot(object), 2u);
        EXPECT_EQ(ReleaseSlot(object), 1u);
        EXPECT_EQ(StandInLiveBlocks(), live);
        EXPECT_EQ(ReleaseSlot(object), 0u);
        EXPECT_EQ(StandInLiveBlocks(), live - 1) << "destroyed at zero";
    }
    ReleaseSlot(factory);
}

TEST_F(KestrovaHost, StringsRoundTripInTheBrowsersHeap) {
    void* object = Command();
    const char* texts[] = {"", "Secret1", "parent@example.org", "caf\xe9 & co"};
    for (const char* text : texts) {
        TextResult encrypted = EncryptString(object, "MYBAR", text);
        ASSERT_EQ(encrypted.status, NS_OK) << text;
        ASSERT_TRUE(encrypted.text);
        EXPECT_EQ(encrypted.text->size(), strlen(text) + 32);
        EXPECT_EQ(encrypted.blockSize, static_cast<long>(encrypted.text->size() + 1)) << "length + 1 bytes";
        EXPECT_EQ(encrypted.text->substr(0, 16), kHeaderMarker);
        TextResult decrypted = DecryptString(object, "MYBAR", encrypted.text->c_str());
        EXPECT_EQ(decrypted.status, NS_OK);
        EXPECT_EQ(decrypted.text, text);
        EXPECT_EQ(decrypted.blockSize, static_cast<long>(strlen(text) + 1));
    }
    EXPECT_EQ(ReleaseSlot(object), 0u);
}

TEST_F(KestrovaHost, InputsAreLeftAsTheCallerGaveThem) {
    void* object = Command();
    char passPhrase[] = "MYBAR";
    char plain[] = "do not touch";
    TextResult encrypted = EncryptString(object, passPhrase, plain);
    EXPECT_STREQ(passPhrase, "MYBAR");
    EXPECT_STREQ(plain, "do not touch");
    ASSERT_TRUE(encrypted.text);
    std::string copy = *encrypted.text;
    DecryptString(object, passPhrase, copy.c_str());
    EXPECT_EQ(copy, *encrypted.text);
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, NullAndEmptyTextsAreAlike) {
    void* object = Command();
    EXPECT_EQ(EncryptString(object, nullptr, "text").text, EncryptString(object, "", "text").text);
    EXPECT_EQ(EncryptString(object, "k", nullptr).text, EncryptString(object, "k", "").text);
    TextResult encrypted = EncryptString(object, nullptr, "text");
    ASSERT_TRUE(encrypted.text);
    EXPECT_EQ(DecryptString(object, "", encrypted.text->c_str()).text, "text");
    TextResult nothing = DecryptString(object, "k", nullptr);
    EXPECT_EQ(nothing.status, NS_OK);
    EXPECT_EQ(nothing.text, "");
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, ACiphertextWithAZeroByteIsAFailureNotACutText) {
    void* object = Command();
    // RC4 keyed with MD5("ABC") begins with 0xF1: this text enciphers to a zero byte.
    TextResult refused = EncryptString(object, "ABC", "\xf1");
    EXPECT_EQ(refused.status, NS_ERROR_FAILURE);
    EXPECT_EQ(refused.text, std::nullopt);
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, ShortOrForeignEncryptedTexts) {
    void* object = Command();
    for (const char* shortText : {"", "short", "R1C243T4O5R6M7E8"}) {
        TextResult decrypted = DecryptString(object, "k", shortText);
        EXPECT_EQ(decrypted.status, NS_OK);
        EXPECT_EQ(decrypted.text, "") << shortText;
        EXPECT_EQ(decrypted.blockSize, 1);
    }
    TextResult encrypted = EncryptString(object, "right", "plain text");
    ASSERT_TRUE(encrypted.text);
    TextResult wrong = DecryptString(object, "wrong", encrypted.text->c_str());
    EXPECT_EQ(wrong.status, NS_OK);
    EXPECT_NE(wrong.text, "plain text");
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, NoMemoryForAResult) {
    void* object = Command();
    StandInFailNextAllocation();
    TextResult encrypted = EncryptString(object, "k", "text");
    EXPECT_EQ(encrypted.status, NS_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(encrypted.text, std::nullopt);
    StandInFailNextAllocation();
    TextResult decrypted = DecryptFile(object, folder_ + "missing.txt");
    EXPECT_EQ(decrypted.status, NS_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(decrypted.text, std::nullopt);
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, FilesWithTheSettingBesideTheLibrary) {
    void* object = Command();
    const std::string path = folder_ + "notes.txt";
    const std::string plain = "what the toolbar keeps in a file\r\n";
    harness::WriteFileBytes(path, plain);

    TextResult encrypted = EncryptFile(object, path);
    EXPECT_EQ(encrypted.status, NS_OK);
    EXPECT_EQ(encrypted.text, "");
    EXPECT_EQ(encrypted.blockSize, 1) << "a one-byte block holding the terminating zero";
    auto bytes = harness::ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), plain.size());
    EXPECT_NE(*bytes, plain);

    TextResult decrypted = DecryptFile(object, path);
    EXPECT_EQ(decrypted.status, NS_OK);
    EXPECT_EQ(decrypted.text, plain);
    EXPECT_EQ(harness::ReadFileBytes(path), bytes) << "DecryptFile changed the file";

    // The key is the documented setting beside the library.
    char setting[64] = "";
    GetPrivateProfileStringA("Kestrova", "FilePassPhrase", "", setting, sizeof setting, (folder_ + "Kestrova.ini").c_str());
    EXPECT_EQ(strlen(setting), 15u);
    EXPECT_EQ(DecryptFileContents(path.c_str(), setting).view(), plain);

    EncryptFile(object, path);
    EXPECT_EQ(harness::ReadFileBytes(path), plain) << "encrypting twice gives the plain file back";

    TextResult missing = DecryptFile(object, folder_ + "missing.txt");
    EXPECT_EQ(missing.status, NS_OK);
    EXPECT_EQ(missing.text, "");
    EXPECT_EQ(EncryptFile(object, folder_ + "missing.txt").text, "");
    EXPECT_FALSE(harness::FileExists(folder_ + "missing.txt"));
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, LargeFilesReadBackWhole) {
    void* object = Command();
    const std::string path = folder_ + "large.txt";
    std::string plain;
    for (int i = 0; plain.size() < 5000; ++i) plain += "line " + std::to_string(i) + "\r\n";
    plain.resize(5000);
    harness::WriteFileBytes(path, plain);
    EncryptFile(object, path);
    EXPECT_EQ(DecryptFile(object, path).text, plain);
    ReleaseSlot(object);
}

// A second copy of the library without its settings file: the file methods do nothing.
TEST(KestrovaWithoutSettings, FileMethodsLeaveFilesAlone) {
    std::string folder = harness::FreshFolder("kestrova_unset");
    harness::CopyFileOrFail(harness::BuildFolder() + "component\\Kestrova.dll", folder + "Kestrova.dll");
    HMODULE library = LoadLibraryA((folder + "Kestrova.dll").c_str());
    ASSERT_NE(library, nullptr);
    GetModuleProc getModule = FindGetModule(library);
    ASSERT_NE(getModule, nullptr);
    ComponentManager manager;
    StubFile file;
    void* module = nullptr;
    ASSERT_EQ(getModule(&manager, &file, &module), NS_OK);
    void* factory = nullptr;
    ASSERT_EQ(CallSlot(module, kGetClassObject, &manager, &kKestrovaCID, &nsIFactory::kIID, &factory), NS_OK);
    void* object = nullptr;
    ASSERT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &object), NS_OK);

    const std::string path = folder + "plain.txt";
    harness::WriteFileBytes(path, "stays plain");
    char* result = nullptr;
    nsresult status = CallSlot(object, kEncryptFile, path.c_str(), &result);
    EXPECT_EQ(TakeResult(status, result).text, "");
    EXPECT_EQ(harness::ReadFileBytes(path), "stays plain");
    result = nullptr;
    status = CallSlot(object, kDecryptFile, path.c_str(), &result);
    EXPECT_EQ(TakeResult(status, result).text, "");

    EXPECT_EQ(ReleaseSlot(object), 0u);
    EXPECT_EQ(ReleaseSlot(factory), 0u);
    EXPECT_EQ(ReleaseSlot(module), 0u);
    FreeLibrary(library);
    EXPECT_EQ(StandInLiveBlocks(), 0);
    harness::RemoveTree(folder);
}

}  // namespace
