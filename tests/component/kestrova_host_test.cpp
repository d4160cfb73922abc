// Kestrova.dll loaded as the browser loads it, with the documented settings file
// beside it, through the test host and the xpcom.dll stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cipher_format.h"
#include "component_cipher.h"
#include "component_host.h"
#include "contract_id.h"
#include "harness.h"
#include "process_provider.h"
#include "xpcom_stand_in.h"

using namespace std::string_literals;
using namespace host;

namespace {

// The component's class ID, which is also its interface's ID.
constexpr nsCID kKestrovaCID = {0x39390349, 0xD551, 0x4659, {0xAC, 0xDC, 0x22, 0xEB, 0xF7, 0x7D, 0x58, 0x6F}};
// An ID that the module, the factory and the objects are all expected to refuse. It stands in for
// a class ID as well as for an interface ID, so one constant reaches both kinds of refusal.
constexpr nsIID kOtherIID = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

using GetModuleProc = nsresult (*)(nsIComponentManager*, nsIFile*, void** result);

// NSGetModule by its exact name, as the browser looks it up.
GetModuleProc FindGetModule(HMODULE library) {
    // GetProcAddress returns a generic function pointer. The cast goes through void (*)() because
    // GCC accepts that type as a step between unlike function types without a warning. A missing
    // export stays null through both casts, so callers must test the result before calling it.
    return reinterpret_cast<GetModuleProc>(reinterpret_cast<void (*)()>(GetProcAddress(library, "NSGetModule")));
}

// Each test gets a freshly loaded library and its module, and TearDown settles the accounts: heap
// blocks, module references, and references to the manager and the location. A test must therefore
// release whatever it took from Factory() or Command(), or it fails in TearDown even when its own
// checks pass.
class KestrovaHost : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one folder. Tests that write there use different
    // file names, and missing.txt must never be created because two tests rely on its absence.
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
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the module and the
        // library may still be null. The module has to be released first, since the code of its
        // Release lives in the library that FreeLibrary unloads.
        if (module_) {
            EXPECT_EQ(ReleaseSlot(module_), 0u) << "the module holds one reference after NSGetModule";
        }
        if (library_) FreeLibrary(library_);
        EXPECT_EQ(StandInLiveBlocks(), 0) << "blocks left in the browser's heap";
        EXPECT_EQ(StandInForeignFrees(), 0);
        // The fixture holds the one remaining reference to each of these two members. A higher
        // count means that the module, a factory or an object kept a reference it took; a lower
        // one means that a reference was released twice.
        EXPECT_EQ(manager_.count, 1u) << "references to the component manager left";
        EXPECT_EQ(file_.count, 1u) << "references to the location left";
    }

    // Returns the factory with one reference that the caller must release. The check is an EXPECT
    // because GoogleTest's ASSERT macros return without a value and so cannot stand in a function
    // that returns one; on failure the caller gets the null set here.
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
        // The factory goes before its object is used, so each test built on Command() also shows
        // that an object works without its factory. The object comes back with a count of 1, which
        // the test has to release.
        ReleaseSlot(factory);
        return object;
    }

    // The four wrappers below turn a slot call into a TextResult: the status, the text, which is
    // std::nullopt where the tests expect a failure, and the size of the block that carried it.
    // Handing the pointer to TakeResult after each call is also what keeps the live block count at
    // zero.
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
    // Encrypts the file in place. The text that comes back is empty on success, so tests have to
    // read the file itself to see what happened. DecryptFile is the opposite: it returns the
    // contents and leaves the file alone.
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

    // Static because GoogleTest builds a new fixture object for each test, while SetUpTestSuite
    // fills the folder name once, before the first of them exists.
    static std::string folder_;
    HMODULE library_ = nullptr;
    // The library receives the addresses of these two objects. As members they outlive TearDown,
    // so they are still there for whatever the module does with them while it is being released.
    ComponentManager manager_;
    StubFile file_;
    void* module_ = nullptr;
};
std::string KestrovaHost::folder_;

TEST_F(KestrovaHost, ExportsNSGetModuleUndecoratedAndMakesOneModuleAReference) {
    // The suffix @12 is what a 32-bit stdcall export with three four-byte arguments would carry,
    // and the leading underscore is the other usual decoration. Neither may exist, because the
    // lookup is by the plain name.
    EXPECT_EQ(GetProcAddress(library_, "NSGetModule@12"), nullptr);
    EXPECT_EQ(GetProcAddress(library_, "_NSGetModule"), nullptr);
    // A name pointer whose value fits in the low 16 bits is taken by GetProcAddress as an ordinal.
    // This asks for export number 1 and expects it to be the same function.
    EXPECT_EQ(GetProcAddress(library_, reinterpret_cast<LPCSTR>(1)), GetProcAddress(library_, "NSGetModule"));
    EXPECT_EQ(StandInLiveBlocks(), 1);
    EXPECT_EQ(AddRefSlot(module_), 2u);
    EXPECT_EQ(ReleaseSlot(module_), 1u);
    void* same = nullptr;
    // A successful query takes a reference even when it returns the same pointer: the count goes
    // from 1 to 2 here, and the release two lines down brings it back to 1.
    EXPECT_EQ(QueryInterfaceSlot(module_, nsIModule::kIID, &same), NS_OK);
    EXPECT_EQ(same, module_);
    EXPECT_EQ(ReleaseSlot(module_), 1u);
    // The output starts as a non-null pointer, so the later null can come only from the refusing
    // method. The other refusal tests use &manager_ for the same purpose.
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
    // rfind with position 0 can match only at the start, so a result of 0 means that the contract
    // ID begins with @. The next line compares its last 22 characters, the length of the expected
    // ending.
    EXPECT_EQ(entry.contractID.rfind("@", 0), 0u);
    EXPECT_EQ(entry.contractID.substr(entry.contractID.size() - 22), "/install/KestrovaBar;1");
    EXPECT_EQ(entry.file, &file_);
    EXPECT_EQ(entry.loaderStr, "rel:Kestrova.dll");
    EXPECT_EQ(entry.type, "application/x-mozilla-native");

    EXPECT_EQ(CallSlot(module_, kUnregisterSelf, &manager_, &file_, "rel:Kestrova.dll"), NS_OK);
    ASSERT_EQ(manager_.unregistered.size(), 1u);
    EXPECT_EQ(manager_.unregistered[0].cid, kKestrovaCID);
    EXPECT_EQ(manager_.unregistered[0].file, &file_);

    // Starts as true so that the false answer has to be written by the method. An output left
    // untouched would fail the check.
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
    // A bare nullptr would be passed on with its own type, std::nullptr_t. The cast gives the
    // argument the pointer type that the slot takes.
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kKestrovaCID, &nsIFactory::kIID,
                       static_cast<void**>(nullptr)),
              NS_ERROR_INVALID_POINTER);
    factory = &manager_;
    // Here the class ID is right and the interface is wrong, so the refusal comes from a different
    // step than above and has a different status. The live count of 1 afterwards is the module
    // alone.
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kKestrovaCID, &kOtherIID, &factory), NS_NOINTERFACE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(StandInLiveBlocks(), 1) << "the refused factory was not destroyed";

    factory = Factory();
    ASSERT_NE(factory, nullptr);
    // Two blocks: the module and the factory. The count falls back to 1 when the factory's last
    // reference goes at the end of the test.
    EXPECT_EQ(StandInLiveBlocks(), 2);
    // Locking and unlocking must not touch the reference count: the AddRef that follows still
    // answers 2, one from creation and one from itself.
    EXPECT_EQ(CallSlot(factory, kLockFactory, PR_TRUE), NS_OK);
    EXPECT_EQ(CallSlot(factory, kLockFactory, PR_FALSE), NS_OK);
    EXPECT_EQ(AddRefSlot(factory), 2u);
    EXPECT_EQ(ReleaseSlot(factory), 1u);
    EXPECT_EQ(ReleaseSlot(factory), 0u);
    EXPECT_EQ(StandInLiveBlocks(), 1);
}

TEST_F(KestrovaHost, FactoryRefusesAggregationBeforeAllocating) {
    void* factory = Factory();
    // The total number of allocations is compared, not the number of live blocks. An object that
    // was made and destroyed again would leave the live count unchanged but raise this total by
    // one.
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
    // The object answers to its own ID and to nsISupports, not to the factory's or the module's
    // interface. With three IDs tried, the total grows by 3 while the live count stays where it
    // was.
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
    // Armed after the factory exists, so the allocation that fails is the one for the object.
    // Armed before Factory(), it would hit the factory instead and the test would check something
    // else.
    StandInFailNextAllocation();
    void* object = &manager_;
    EXPECT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &object),
              NS_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(object, nullptr);
    ReleaseSlot(factory);
}

TEST_F(KestrovaHost, ObjectCountsPlainlyAndDiesAtZeroOnce) {
    void* factory = Factory();
    // Both IDs the object answers to must give an object with the same counting. Traced through
    // the loop: 1 after creation, 2 after AddRef, 3 and 4 after the two successful queries, still
    // 4 after the refused one, then 3, 2, 1 and 0 as it is released.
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
        // Compared just before the last release, so the drop by one further down belongs to the
        // step from 1 to 0 and to none of the earlier releases.
        EXPECT_EQ(StandInLiveBlocks(), live);
        EXPECT_EQ(ReleaseSlot(object), 0u);
        EXPECT_EQ(StandInLiveBlocks(), live - 1) << "destroyed at zero";
    }
    ReleaseSlot(factory);
}

TEST_F(KestrovaHost, StringsRoundTripInTheBrowsersHeap) {
    void* object = Command();
    // The empty text checks that a result without any content is still complete, and the byte 0xE9
    // checks that characters outside ASCII pass through as single bytes without any conversion.
    const char* texts[] = {"", "Secret1", "parent@example.org", "caf\xe9 & co"};
    for (const char* text : texts) {
        TextResult encrypted = EncryptString(object, "MYBAR", text);
        ASSERT_EQ(encrypted.status, NS_OK) << text;
        ASSERT_TRUE(encrypted.text);
        // The encrypted form is 32 bytes longer than the text, the first 16 of them the marker
        // checked below. For "Secret1" that makes 7 + 32 = 39 bytes in a block of 40, the last
        // byte being the terminating zero.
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
    // Writable arrays, not literals: a method that changed its input in place would then show up
    // as a failed comparison, where writing to a literal could end the test program.
    char passPhrase[] = "MYBAR";
    char plain[] = "do not touch";
    TextResult encrypted = EncryptString(object, passPhrase, plain);
    EXPECT_STREQ(passPhrase, "MYBAR");
    EXPECT_STREQ(plain, "do not touch");
    ASSERT_TRUE(encrypted.text);
    // DecryptString works on this copy while the first result stays aside as the reference.
    // Passing the reference itself would leave nothing to compare with.
    std::string copy = *encrypted.text;
    DecryptString(object, passPhrase, copy.c_str());
    EXPECT_EQ(copy, *encrypted.text);
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, NullAndEmptyTextsAreAlike) {
    void* object = Command();
    // Comparing two encryptions works because the same pass phrase and text give the same bytes
    // each time. Two failures would also compare equal, which is why the encryption below is
    // checked for having a text before it is used.
    EXPECT_EQ(EncryptString(object, nullptr, "text").text, EncryptString(object, "", "text").text);
    EXPECT_EQ(EncryptString(object, "k", nullptr).text, EncryptString(object, "k", "").text);
    TextResult encrypted = EncryptString(object, nullptr, "text");
    ASSERT_TRUE(encrypted.text);
    EXPECT_EQ(DecryptString(object, "", encrypted.text->c_str()).text, "text");
    // A null encrypted text is treated like an empty one: too short to hold anything, it gives an
    // empty text with a success status.
    TextResult nothing = DecryptString(object, "k", nullptr);
    EXPECT_EQ(nothing.status, NS_OK);
    EXPECT_EQ(nothing.text, "");
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, ACiphertextWithAZeroByteIsAFailureNotACutText) {
    void* object = Command();
    // RC4 keyed with MD5("ABC") begins with 0xF1: this text enciphers to a zero byte.
    TextResult refused = EncryptString(object, "ABC", "\xf1");
    // 0xF1 XOR 0xF1 is 0. The result travels as a zero-terminated string, so a zero inside it
    // would end the text early and the rest could never be decrypted. The method reports a failure
    // and returns no text.
    EXPECT_EQ(refused.status, NS_ERROR_FAILURE);
    EXPECT_EQ(refused.text, std::nullopt);
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, ShortOrForeignEncryptedTexts) {
    void* object = Command();
    // The lengths are 0, 5 and 16, all below the 32 bytes that stand before the first character of
    // text. The last one is the bare marker, so a correct beginning is not enough. Each gives an
    // empty text in a block of one byte.
    for (const char* shortText : {"", "short", "R1C243T4O5R6M7E8"}) {
        TextResult decrypted = DecryptString(object, "k", shortText);
        EXPECT_EQ(decrypted.status, NS_OK);
        EXPECT_EQ(decrypted.text, "") << shortText;
        EXPECT_EQ(decrypted.blockSize, 1);
    }
    TextResult encrypted = EncryptString(object, "right", "plain text");
    ASSERT_TRUE(encrypted.text);
    // A wrong pass phrase is not reported: the status is still NS_OK and only the text differs.
    // Callers cannot learn from the status whether the pass phrase was right.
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
    // A missing file normally gives an empty text and NS_OK, but even that text needs a block for
    // its terminating zero. With the allocation refused, the status has to say so.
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
    // The encrypted file keeps its exact size, so no marker or other header is added. That sets
    // files apart from strings, which grow by 32 bytes.
    EXPECT_EQ(bytes->size(), plain.size());
    EXPECT_NE(*bytes, plain);

    TextResult decrypted = DecryptFile(object, path);
    EXPECT_EQ(decrypted.status, NS_OK);
    EXPECT_EQ(decrypted.text, plain);
    EXPECT_EQ(harness::ReadFileBytes(path), bytes) << "DecryptFile changed the file";

    // The key is the documented setting beside the library.
    char setting[64] = "";
    // The full path matters: given a bare file name, GetPrivateProfileStringA looks in the Windows
    // folder. The buffer of 64 holds the expected 15 characters with room to spare, so the pass
    // phrase is not cut.
    GetPrivateProfileStringA("Kestrova", "FilePassPhrase", "", setting, sizeof setting, (folder_ + "Kestrova.ini").c_str());
    EXPECT_EQ(strlen(setting), 15u);
    // Decrypts with the cipher code linked into this test program, not through the library.
    // Agreement shows that the library took its pass phrase from the settings file; a round trip
    // through the library alone would succeed with whatever key it used.
    EXPECT_EQ(DecryptFileContents(path.c_str(), setting).view(), plain);

    // RC4 combines the bytes with a key stream by XOR, so applying the same key a second time
    // cancels the first. EncryptFile therefore works as a switch and does not notice that a file
    // is already encrypted.
    EncryptFile(object, path);
    EXPECT_EQ(harness::ReadFileBytes(path), plain) << "encrypting twice gives the plain file back";

    TextResult missing = DecryptFile(object, folder_ + "missing.txt");
    EXPECT_EQ(missing.status, NS_OK);
    EXPECT_EQ(missing.text, "");
    EXPECT_EQ(EncryptFile(object, folder_ + "missing.txt").text, "");
    // Neither method may create the file it was asked for: a missing path stays missing and the
    // result is an empty text.
    EXPECT_FALSE(harness::FileExists(folder_ + "missing.txt"));
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, LargeFilesReadBackWhole) {
    void* object = Command();
    const std::string path = folder_ + "large.txt";
    std::string plain;
    // Numbered lines make the parts of the file differ from each other, so a piece that was lost,
    // repeated or moved would change the comparison. The resize then cuts the last line to reach
    // exactly 5000 bytes.
    for (int i = 0; plain.size() < 5000; ++i) plain += "line " + std::to_string(i) + "\r\n";
    plain.resize(5000);
    harness::WriteFileBytes(path, plain);
    EncryptFile(object, path);
    EXPECT_EQ(DecryptFile(object, path).text, plain);
    ReleaseSlot(object);
}

TEST_F(KestrovaHost, ANullResultPointerIsRefusedBeforeAnyWork) {
    void* factory = Factory();
    void* object = Command();
    ASSERT_TRUE(factory && object);
    const std::string path = folder_ + "untouched.txt";
    harness::WriteFileBytes(path, "no one may encrypt this unseen");
    // Typed null pointers, one for the methods that return an interface and one for those that
    // return a text, so that each call below passes the pointer type its slot takes.
    void** none = nullptr;
    char** noText = nullptr;
    // Counted after the factory and the object exist, so a difference can come only from the calls
    // in the table. The total catches a block that was made and freed again, the live count one
    // that was left.
    const long allocations = StandInAllocations();
    const long live = StandInLiveBlocks();
    struct Entry {
        const char* what;
        nsresult status;
    };
    // The calls run here, in the order of the table, and the loop below only compares their
    // statuses. The encrypted text has 16 + 17 = 33 characters, enough for one character of
    // content, so its length gives DecryptString no reason to stop early.
    const Entry entries[] = {
        {"module QueryInterface", QueryInterfaceSlot(module_, nsIModule::kIID, none)},
        {"GetClassObject", CallSlot(module_, kGetClassObject, &manager_, &kKestrovaCID, &nsIFactory::kIID, none)},
        {"factory QueryInterface", QueryInterfaceSlot(factory, nsIFactory::kIID, none)},
        {"CreateInstance", CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, none)},
        {"object QueryInterface", QueryInterfaceSlot(object, kKestrovaCID, none)},
        {"EncryptString", CallSlot(object, kEncryptString, "MYBAR", "text", noText)},
        {"DecryptString", CallSlot(object, kDecryptString, "MYBAR", "R1C243T4O5R6M7E8abcdefghijklmnopq", noText)},
        {"EncryptFile", CallSlot(object, kEncryptFile, path.c_str(), noText)},
        {"DecryptFile", CallSlot(object, kDecryptFile, path.c_str(), noText)},
    };
    for (const Entry& entry : entries) EXPECT_EQ(entry.status, NS_ERROR_INVALID_POINTER) << entry.what;
    EXPECT_EQ(StandInAllocations(), allocations) << "nothing was made";
    EXPECT_EQ(StandInLiveBlocks(), live);
    EXPECT_EQ(harness::ReadFileBytes(path), "no one may encrypt this unseen");
    // The object had a count of 1 before the table. A query that took a reference before looking
    // at its output pointer would make this 3.
    EXPECT_EQ(AddRefSlot(object), 2u) << "no reference was taken";
    ReleaseSlot(object);
    EXPECT_EQ(ReleaseSlot(object), 0u);
    EXPECT_EQ(ReleaseSlot(factory), 0u);
}

// Known answers from tests/cipher/reference_cipher.py (hashlib MD5, plain RC4).
struct KnownAnswer {
    const char* passPhrase;
    const char* plain;
    // The expected bytes in hexadecimal, marker included: 66 digits are 33 bytes for the
    // one-character text, 82 digits are 41 bytes for the nine-character one. Both follow from
    // length + 32.
    const char* rawHex;
};
// Neither answer contains a zero byte. That is needed, because the thread test passes these bytes
// to DecryptString as a zero-terminated string. The pass phrases cover the empty case and bytes
// above 0x7F.
const KnownAnswer kKnownAnswers[] = {
    {"", "x", "52314332343354344f3552364d3745381d3de430e2ab551d40cd573bfbfdc96c41"},
    {"\xe9t\xe9", "caf\xe9 & co", "52314332343354344f3552364d37453823bf80e99ed607e0255b7217e60f17fd5cf64feaf25a058277"},
};

// Several threads, each with its own object as the browser's threads would
// have, start together on a library that has made no provider context yet and
// call every method many times.
TEST_F(KestrovaHost, ManyCallsFromSeveralThreadsGiveTheKnownAnswers) {
    void* factory = Factory();
    ASSERT_NE(factory, nullptr);
    constexpr int kThreads = 4;
    constexpr int kCalls = 100;
    void* objects[kThreads] = {};
    std::string files[kThreads];
    std::string plainFiles[kThreads];
    // One counter for each thread, written by that thread alone, so no lock is needed. Mismatches
    // are counted and reported after the threads are done, which gives one message for a thread
    // instead of up to hundreds.
    int wrong[kThreads] = {};
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &objects[i]), NS_OK);
        files[i] = folder_ + "thread" + std::to_string(i) + ".txt";
        plainFiles[i] = "the file of thread " + std::to_string(i) + "\r\n";
        harness::WriteFileBytes(files[i], plainFiles[i]);
    }
    harness::RunTogether(kThreads, [&](int i) {
        for (int call = 0; call < kCalls; ++call) {
            // Alternating between the two answers changes the pass phrase on each call, so threads
            // keep working with different keys at the same moment. Key state shared between them
            // would then show as a wrong result.
            const KnownAnswer& answer = kKnownAnswers[call % 2];
            const std::string raw = harness::BytesFromHex(answer.rawHex);
            if (EncryptString(objects[i], answer.passPhrase, answer.plain).text != raw) ++wrong[i];
            if (DecryptString(objects[i], answer.passPhrase, raw.c_str()).text != answer.plain) ++wrong[i];
            // Encrypted, read back, and encrypted again to the plain file.
            if (EncryptFile(objects[i], files[i]).text != "") ++wrong[i];
            if (DecryptFile(objects[i], files[i]).text != plainFiles[i]) ++wrong[i];
            // Brings the file back to plain text so that the next call starts from the same state.
            // Its result is not looked at here; a failed restore shows in the next comparison or
            // in the check of the file after the threads.
            EncryptFile(objects[i], files[i]);
        }
    });
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(wrong[i], 0) << "thread " << i;
        EXPECT_EQ(harness::ReadFileBytes(files[i]), plainFiles[i]);
        EXPECT_EQ(ReleaseSlot(objects[i]), 0u);
    }
    ReleaseSlot(factory);
}

// The open handles of this process, found by asking about every handle value
// that a process of this size uses (Wine answers GetProcessHandleCount with 0).
int ProcessHandles() {
    int count = 0;
    // Handle values are multiples of 4, so the loop asks about 4, 8 and so on up to 0x3FFC.
    // GetHandleInformation fails for a value that is not open. The sum is useful only when
    // compared with an earlier one from the same process.
    for (ULONG_PTR value = 4; value < 0x4000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// Every provider context the library acquires or releases, seen through its
// imports of CryptAcquireContextA and CryptReleaseContext: which context, and
// whether the call came with the loader's lock held, that is from a DllMain.
struct ProviderCall {
    bool acquire = false;
    HCRYPTPROV provider = 0;
    bool underLoaderLock = false;
};
// Global because the replaced imports must keep the exact signatures of the system functions and
// so have no parameter through which to receive a list. The lock is there because calls may come
// from more than one thread.
std::mutex g_providerCallsLock;
std::vector<ProviderCall> g_providerCalls;

void RecordProviderCall(bool acquire, HCRYPTPROV provider) {
    // Asked before waiting for the mutex, on the thread that makes the call, so the answer
    // describes the moment of the provider call itself.
    const bool underLoaderLock = LoaderLockHeld();
    std::lock_guard<std::mutex> hold(g_providerCallsLock);
    g_providerCalls.push_back({acquire, provider, underLoaderLock});
}

std::vector<ProviderCall> TakeProviderCalls() {
    std::lock_guard<std::mutex> hold(g_providerCallsLock);
    // Returns the list and leaves an empty one in a single step under the lock, so a call recorded
    // meanwhile lands either in this result or in the next one and is not lost or counted twice.
    return std::exchange(g_providerCalls, {});
}

BOOL WINAPI AuditedAcquire(HCRYPTPROV* provider, LPCSTR container, LPCSTR name, DWORD type, DWORD flags) {
    const BOOL acquired = CryptAcquireContextA(provider, container, name, type, flags);
    // Recorded only on success, since the output holds no valid context otherwise. The call above
    // goes through this program's own import, which ReplaceImport does not touch, so it reaches
    // the system and does not come back here.
    if (acquired) RecordProviderCall(true, *provider);
    return acquired;
}

BOOL WINAPI AuditedRelease(HCRYPTPROV provider, DWORD flags) {
    // Recorded before the release. Once the context is gone, its value may be given out again, and
    // an acquisition on another thread could then enter the list ahead of the release it follows.
    RecordProviderCall(false, provider);
    return CryptReleaseContext(provider, flags);
}

// A TLS callback of this program. The loader runs it, holding its lock, when a
// thread starts: what it sees proves that LoaderLockHeld() sees that lock.
volatile LONG g_threadStartSawLoaderLock = -1;
void NTAPI NoteLoaderLockAtThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) InterlockedExchange(&g_threadStartSawLoaderLock, LoaderLockHeld() ? 1 : 0);
}
// The linker sorts these sections by the letters after the dollar sign, which puts this pointer
// inside the C runtime's list of TLS callbacks. Nothing in the code refers to it, so the attribute
// "used" keeps the compiler from dropping it.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK kNoteLoaderLockAtThreadStart =
    NoteLoaderLockAtThreadStart;

TEST(ProviderAudit, TheLoaderLockProbeSeesTheLoadersLock) {
    EXPECT_FALSE(LoaderLockHeld());
    // Threads started by earlier tests have already set the value, so it is put back first.
    // Joining the new thread makes sure that its callback has run before the value is read.
    InterlockedExchange(&g_threadStartSawLoaderLock, -1);
    std::thread([] {}).join();
    EXPECT_EQ(g_threadStartSawLoaderLock, 1);
}

// Kestrova.dll and its settings file in a fresh folder.
std::string StageLibrary(const char* name) {
    // The caller appends file names directly to the returned folder, so it must end in a
    // separator, and the caller removes the folder when it is done.
    const std::string folder = harness::FreshFolder(name);
    harness::CopyFileOrFail(harness::BuildFolder() + "component\\Kestrova.dll", folder + "Kestrova.dll");
    harness::CopyFileOrFail(harness::UnixToWindowsPath(KESTROVA_SETTINGS_FILE), folder + "Kestrova.ini");
    return folder;
}

// The library loaded as the browser loads it, its provider calls audited.
HMODULE LoadAudited(const std::string& path) {
    HMODULE library = LoadLibraryA(path.c_str());
    EXPECT_NE(library, nullptr) << GetLastError();
    if (!library) return nullptr;
    // Done before anything is called in the library, so that the context made by its first use is
    // seen. The replacement belongs to this loaded image: after FreeLibrary a new load brings its
    // original imports back, which is why each round loads through this function.
    EXPECT_TRUE(ReplaceImport(library, "advapi32.dll", "CryptAcquireContextA",
                              reinterpret_cast<const void*>(&AuditedAcquire)));
    EXPECT_TRUE(ReplaceImport(library, "advapi32.dll", "CryptReleaseContext",
                              reinterpret_cast<const void*>(&AuditedRelease)));
    return library;
}

// The provider contexts of the library at one moment: acquired, released, and
// released with the loader's lock held (never: CryptReleaseContext may unload
// the provider's own library, which must not happen inside DllMain).
struct ContextTally {
    int acquired = 0;
    int released = 0;
    int releasedUnderLoaderLock = 0;
    // Lets a test compare a whole tally with one expected value such as ContextTally{1, 0, 0}.
    // GoogleTest uses the output operator below to print both sides in words when they differ.
    bool operator==(const ContextTally&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ContextTally& tally) {
    return out << "acquired " << tally.acquired << ", released " << tally.released << " ("
               << tally.releasedUnderLoaderLock << " under the loader lock)";
}

// Tallies the calls recorded since the last tally; each release must be of a
// context the library acquired and holds.
ContextTally TallyProviderCalls(std::vector<HCRYPTPROV>& held) {
    // The tally covers one interval, while `held` belongs to the caller and carries over. An
    // acquisition of A gives {1, 0, 0} and leaves A in `held`; its later release gives {0, 1, 0}
    // and empties it. Whatever remains at the end of a test was never released.
    ContextTally tally;
    for (const ProviderCall& call : TakeProviderCalls()) {
        if (call.acquire) {
            ++tally.acquired;
            held.push_back(call.provider);
            continue;
        }
        ++tally.released;
        if (call.underLoaderLock) ++tally.releasedUnderLoaderLock;
        auto found = std::find(held.begin(), held.end(), call.provider);
        EXPECT_NE(found, held.end()) << "a context released that the library did not hold";
        if (found != held.end()) held.erase(found);
    }
    return tally;
}

std::string EncryptedWith(void* object, const KnownAnswer& answer) {
    char* result = nullptr;
    const nsresult status = CallSlot(object, kEncryptString, answer.passPhrase, answer.plain, &result);
    // A failed call becomes a readable text that equals none of the known answers, so callers can
    // compare strings directly and the message shows what happened.
    return TakeResult(status, result).text.value_or("(failed)");
}

// The library's provider context is made by its first call, kept between calls
// and released when the module goes, the last object having gone before it:
// in the browser's call of Release, never in DllMain when FreeLibrary unloads
// the library. Loaded again, it starts afresh. Nothing stays in the process:
// no context, provider library, handle or block.
TEST(KestrovaLifetime, LoadUseUnloadAndLoadAgainLeaveNothingBehind) {
    const std::string folder = StageLibrary("kestrova_lifetime");
    const std::string file = folder + "notes.txt";
    harness::WriteFileBytes(file, "kept by the toolbar");
    // This test program's own context, from the cipher checks made in process.
    ReleaseProcessProvider();
    // The presence of this provider library is the test's sign that a context exists. It has to be
    // absent at the start, or the later checks for its absence would fail for reasons that have
    // nothing to do with Kestrova.dll.
    ASSERT_EQ(GetModuleHandleA("rsaenh.dll"), nullptr) << "something else in the process holds a provider context";
    // Throws away calls recorded earlier, so that the first tally counts this test alone.
    TakeProviderCalls();
    std::vector<HCRYPTPROV> held;
    // The system opens a few handles of its own on first use and keeps them
    // (a thread, a named mutex and its directory under Wine): counted from the
    // third round on, when a handle left by the library would still add up.
    int handles = 0;
    const std::string expected = harness::BytesFromHex(kKnownAnswers[0].rawHex);
    // Rounds 0 and 1 let the system open its lasting handles, the count is taken at the end of
    // round 1, and rounds 2, 3 and 4 must match it. One leaked handle a round would already show
    // in round 2.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        HMODULE library = LoadAudited(folder + "Kestrova.dll");
        ASSERT_NE(library, nullptr);
        GetModuleProc getModule = FindGetModule(library);
        ASSERT_NE(getModule, nullptr);
        ComponentManager manager;
        StubFile location;
        void* module = nullptr;
        void* factory = nullptr;
        void* object = nullptr;
        ASSERT_EQ(getModule(&manager, &location, &module), NS_OK);
        ASSERT_EQ(CallSlot(module, kGetClassObject, &manager, &kKestrovaCID, &nsIFactory::kIID, &factory), NS_OK);
        ASSERT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &object), NS_OK);
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(EncryptedWith(object, kKnownAnswers[0]), expected);
            EXPECT_NE(GetModuleHandleA("rsaenh.dll"), nullptr) << "the context is kept between calls";
        }
        char* result = nullptr;
        // The file is encrypted, read back and encrypted again, which leaves it plain for the next
        // round. TakeResult is called even where the text is ignored, because a block left behind
        // would break the count at the end of the round.
        CallSlot(object, kEncryptFile, file.c_str(), &result);
        TakeResult(NS_OK, result);
        result = nullptr;
        nsresult status = CallSlot(object, kDecryptFile, file.c_str(), &result);
        EXPECT_EQ(TakeResult(status, result).text, "kept by the toolbar");
        CallSlot(object, kEncryptFile, file.c_str(), &result);
        TakeResult(NS_OK, result);
        EXPECT_EQ(ReleaseSlot(object), 0u);
        EXPECT_EQ(ReleaseSlot(factory), 0u);
        // Five calls have used the provider by now, two on strings and three on files, yet one
        // acquisition is recorded. The object and the factory are already gone, so it is the
        // module that keeps the context here.
        EXPECT_EQ(TallyProviderCalls(held), (ContextTally{1, 0, 0})) << "one context, kept while the module lives";
        EXPECT_EQ(ReleaseSlot(module), 0u);
        EXPECT_EQ(TallyProviderCalls(held), (ContextTally{0, 1, 0})) << "released as the module went";
        EXPECT_EQ(GetModuleHandleA("rsaenh.dll"), nullptr) << "the provider's library stayed with no context";
        ASSERT_TRUE(FreeLibrary(library));
        EXPECT_EQ(TallyProviderCalls(held), ContextTally{}) << "the unloading released something";
        // The lookup uses the full path to mean this very copy. One LoadLibrary matched by one
        // FreeLibrary must unload it; otherwise the next round would go on with old state instead
        // of a fresh start.
        EXPECT_EQ(GetModuleHandleA((folder + "Kestrova.dll").c_str()), nullptr) << "the library is still loaded";
        EXPECT_EQ(GetModuleHandleA("rsaenh.dll"), nullptr) << "the provider context outlived the library";
        if (round == 1) handles = ProcessHandles();
        if (round > 1) {
            EXPECT_EQ(ProcessHandles(), handles) << "handles left open";
        }
        EXPECT_EQ(StandInLiveBlocks(), 0) << "blocks left in the browser's heap";
    }
    EXPECT_TRUE(held.empty()) << held.size() << " contexts never released";
    EXPECT_EQ(harness::ReadFileBytes(file), "kept by the toolbar");
    harness::RemoveTree(folder);
}

// The module and every object are the context's users, the factory is not:
// whichever order the browser lets go of them in, the context stays while one
// of them lives (an object outliving its module still works on it) and is
// released with the last one, outside the loader lock.
TEST(KestrovaLifetime, TheContextGoesWithTheLastOfModuleAndObjects) {
    const std::string folder = StageLibrary("kestrova_release_order");
    ReleaseProcessProvider();
    TakeProviderCalls();
    std::vector<HCRYPTPROV> held;
    const std::string expected = harness::BytesFromHex(kKnownAnswers[1].rawHex);
    // The values serve as indexes into both the names below and the array of pointers, so the
    // three must keep the same order and size.
    enum Holder { kModule, kFactory, kObject, kSecondObject };
    const char* const kHolderNames[] = {"module", "factory", "object", "second object"};
    // In the last case the factory goes after the final user: the tallies show no release for the
    // object and the module, one for the second object and none for the factory. That is what
    // shows that the factory does not hold the context.
    const struct {
        std::vector<Holder> order;
        Holder last;  // the user whose release releases the context
    } cases[] = {
        {{kObject, kSecondObject, kFactory, kModule}, kModule},
        {{kModule, kFactory, kObject, kSecondObject}, kSecondObject},
        {{kFactory, kModule, kSecondObject, kObject}, kObject},
        {{kObject, kModule, kSecondObject, kFactory}, kSecondObject},
    };
    for (const auto& c : cases) {
        std::string name;
        for (Holder holder : c.order) name += std::string(name.empty() ? "" : ", ") + kHolderNames[holder];
        SCOPED_TRACE("released in the order " + name);
        HMODULE library = LoadAudited(folder + "Kestrova.dll");
        ASSERT_NE(library, nullptr);
        ComponentManager manager;
        StubFile location;
        void* holders[4] = {};
        GetModuleProc getModule = FindGetModule(library);
        ASSERT_NE(getModule, nullptr);
        ASSERT_EQ(getModule(&manager, &location, &holders[kModule]), NS_OK);
        ASSERT_EQ(CallSlot(holders[kModule], kGetClassObject, &manager, &kKestrovaCID, &nsIFactory::kIID,
                           &holders[kFactory]),
                  NS_OK);
        for (Holder object : {kObject, kSecondObject})
            ASSERT_EQ(CallSlot(holders[kFactory], kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID,
                               &holders[object]),
                      NS_OK);
        // Makes the context exist before the releases begin. Without this call there would be
        // nothing to release, and the order could not be tested.
        EXPECT_EQ(EncryptedWith(holders[kObject], kKnownAnswers[1]), expected);
        EXPECT_EQ(TallyProviderCalls(held), (ContextTally{1, 0, 0}));

        bool kept = true;
        for (Holder holder : c.order) {
            EXPECT_EQ(ReleaseSlot(holders[holder]), 0u) << kHolderNames[holder];
            // Marks the holder as gone, so the loop below calls only objects that still live and
            // never one that has just been destroyed.
            holders[holder] = nullptr;
            const bool goesNow = holder == c.last;
            // Turns false at the release of the last user and stays false for whatever is released
            // after it, such as the factory in the fourth case.
            kept = kept && !goesNow;
            EXPECT_EQ(TallyProviderCalls(held), (ContextTally{0, goesNow ? 1 : 0, 0}))
                << "after " << kHolderNames[holder];
            EXPECT_EQ(GetModuleHandleA("rsaenh.dll") != nullptr, kept) << "after " << kHolderNames[holder];
            for (Holder object : {kObject, kSecondObject}) {
                if (holders[object]) {
                    // In the orders where the module goes early, this uses an object whose module
                    // no longer exists. The answer must still be right, and the tally that follows
                    // shows that it came from the same context.
                    EXPECT_EQ(EncryptedWith(holders[object], kKnownAnswers[1]), expected);
                }
            }
            EXPECT_EQ(TallyProviderCalls(held), ContextTally{}) << "a living object needed a new context";
        }
        ASSERT_TRUE(FreeLibrary(library));
        EXPECT_EQ(TallyProviderCalls(held), ContextTally{}) << "the unloading released something";
        EXPECT_EQ(StandInLiveBlocks(), 0);
    }
    EXPECT_TRUE(held.empty()) << held.size() << " contexts never released";
    harness::RemoveTree(folder);
}

// A copy of the library loaded on its own from `libraryPath`, with one
// object made as the browser makes it: module, factory, object.
struct LoadedCopy {
    // The manager and the location are part of the structure because the library is given their
    // addresses. The structure is therefore filled in place through a reference and must stay
    // where it is until ReleaseCopy has run.
    HMODULE library = nullptr;
    ComponentManager manager;
    StubFile file;
    void* module = nullptr;
    void* factory = nullptr;
    void* object = nullptr;
};

// Returns nothing because the ASSERT macros need a void function. A failed one leaves this
// function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void LoadCopy(const std::string& libraryPath, LoadedCopy& copy) {
    copy.library = LoadLibraryW(harness::Wide(libraryPath).c_str());
    ASSERT_NE(copy.library, nullptr) << GetLastError();
    GetModuleProc getModule = FindGetModule(copy.library);
    ASSERT_NE(getModule, nullptr);
    ASSERT_EQ(getModule(&copy.manager, &copy.file, &copy.module), NS_OK);
    ASSERT_EQ(CallSlot(copy.module, kGetClassObject, &copy.manager, &kKestrovaCID, &nsIFactory::kIID, &copy.factory),
              NS_OK);
    ASSERT_EQ(CallSlot(copy.factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &copy.object),
              NS_OK);
}

// Object, factory and module each let go of their last reference; then the library goes.
void ReleaseCopy(LoadedCopy& copy) {
    // Each release must answer 0, which shows that nothing else still holds a reference. The
    // library goes last because the releases run its code.
    EXPECT_EQ(ReleaseSlot(copy.object), 0u);
    EXPECT_EQ(ReleaseSlot(copy.factory), 0u);
    EXPECT_EQ(ReleaseSlot(copy.module), 0u);
    FreeLibrary(copy.library);
}

// The library loaded from a folder whose name the ANSI code page cannot spell
// (Cyrillic and Chinese letters) reads its Kestrova.ini there: a file it
// encrypts opens with the setting's pass phrase.
TEST(KestrovaInAnyFolder, ReadsItsSettingsBesideItself) {
    // The folder name is written as UTF-8 bytes, so it does not depend on how the compiler reads
    // this source. LoadCopy later turns the same bytes into a wide path.
    const std::string folder = harness::FreshFolder("kestrova \xD0\x97\xD0\xBE\xD1\x8F-\xE6\x9D\x8E");
    harness::CopyFileOrFail(harness::BuildFolder() + "component\\Kestrova.dll", folder + "Kestrova.dll");
    harness::CopyFileOrFail(harness::UnixToWindowsPath(KESTROVA_SETTINGS_FILE), folder + "Kestrova.ini");
    char setting[64] = "";
    // Reads the setting from the original settings file, not from the copy beside the library:
    // this ANSI function could not be given the folder's name. Both files have the same contents.
    GetPrivateProfileStringA("Kestrova", "FilePassPhrase", "", setting, sizeof setting,
                             harness::UnixToWindowsPath(KESTROVA_SETTINGS_FILE).c_str());
    // An empty setting would leave no pass phrase to recognise, and the decryption at the end
    // would prove nothing about where the library looked.
    ASSERT_GT(strlen(setting), 0u);
    LoadedCopy copy;
    ASSERT_NO_FATAL_FAILURE(LoadCopy(folder + "Kestrova.dll", copy));
    void* object = copy.object;

    // The file itself lies where its path is plain text, as the script names files.
    const std::string path = harness::FreshFolder("kestrova_any_folder_data") + "notes.txt";
    const std::string plain = "kept by the toolbar";
    harness::WriteFileBytes(path, plain);
    char* result = nullptr;
    const nsresult status = CallSlot(object, kEncryptFile, path.c_str(), &result);
    EXPECT_EQ(TakeResult(status, result).text, "");
    const auto encrypted = harness::ReadFileBytes(path);
    ASSERT_TRUE(encrypted);
    EXPECT_NE(*encrypted, plain);
    // Decrypting with the setting read above ties the result to the settings file. The changed
    // bytes alone would only show that some key had been used.
    EXPECT_EQ(DecryptFileContents(path.c_str(), setting).view(), plain);

    ReleaseCopy(copy);
    // Removed after ReleaseCopy because Windows does not delete a library file while it is loaded.
    harness::RemoveTree(folder);
}

// A second copy of the library without its settings file: the file methods do nothing.
TEST(KestrovaWithoutSettings, FileMethodsLeaveFilesAlone) {
    // Only the library is copied here; the settings file is left out on purpose, so the library
    // finds no pass phrase for files.
    std::string folder = harness::FreshFolder("kestrova_unset");
    harness::CopyFileOrFail(harness::BuildFolder() + "component\\Kestrova.dll", folder + "Kestrova.dll");
    LoadedCopy copy;
    ASSERT_NO_FATAL_FAILURE(LoadCopy(folder + "Kestrova.dll", copy));
    void* object = copy.object;

    const std::string path = folder + "plain.txt";
    harness::WriteFileBytes(path, "stays plain");
    char* result = nullptr;
    nsresult status = CallSlot(object, kEncryptFile, path.c_str(), &result);
    EXPECT_EQ(TakeResult(status, result).text, "");
    // EncryptFile returns an empty text whether it encrypted or not, so the unchanged bytes are
    // what shows that it did nothing.
    EXPECT_EQ(harness::ReadFileBytes(path), "stays plain");
    result = nullptr;
    status = CallSlot(object, kDecryptFile, path.c_str(), &result);
    // The file holds text, yet the result is empty: without the setting DecryptFile does not pass
    // the contents through as they are.
    EXPECT_EQ(TakeResult(status, result).text, "");

    ReleaseCopy(copy);
    EXPECT_EQ(StandInLiveBlocks(), 0);
    harness::RemoveTree(folder);
}

}  // namespace
