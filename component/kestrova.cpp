#include "kestrova.h"

#include <cstring>
#include <type_traits>

#include "component_cipher.h"
#include "contract_id.h"
#include "process_provider.h"

const nsModuleComponentInfo kKestrovaComponents[1] = {{
    "Kestrova Bar for Firefox",
    kKestrovaCID,
    KESTROVA_CONTRACT_ID,
    KestrovaConstructor,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    0,
}};

const nsModuleInfo kKestrovaModuleInfo = {
    NS_MODULEINFO_VERSION,
    "\"KestrovasModule\"",
    kKestrovaComponents,
    1,
    KestrovaModuleConstructor,
    KestrovaModuleDestructor,
};

nsresult NS_STDCALL KestrovaModuleConstructor(nsIModule*) {
    AddProcessProviderUser();
    return NS_OK;
}

void NS_STDCALL KestrovaModuleDestructor(nsIModule*) { RemoveProcessProviderUser(); }

nsresult NS_STDCALL KestrovaConstructor(nsISupports* outer, const nsIID& iid, void** result) {
    if (!result) return NS_ERROR_INVALID_POINTER;
    *result = nullptr;
    if (outer) return NS_ERROR_NO_AGGREGATION;
    auto* object = new (std::nothrow) Kestrova();
    if (!object) return NS_ERROR_OUT_OF_MEMORY;
    object->AddRef();
    nsresult status = object->QueryInterface(iid, result);
    // Leaves the one reference handed out, or destroys the object when there is none.
    object->Release();
    return status;
}

// The browser calls these through the vtable with the platform's convention.
static_assert(nsIsSlotMethod<decltype(&Kestrova::QueryInterface)> && nsIsSlotMethod<decltype(&Kestrova::AddRef)> &&
              nsIsSlotMethod<decltype(&Kestrova::Release)> && nsIsSlotMethod<decltype(&Kestrova::EncryptString)> &&
              nsIsSlotMethod<decltype(&Kestrova::DecryptString)> && nsIsSlotMethod<decltype(&Kestrova::EncryptFile)> &&
              nsIsSlotMethod<decltype(&Kestrova::DecryptFile)>);
static_assert(std::is_same_v<decltype(&KestrovaConstructor), NSConstructorProcPtr> &&
              std::is_same_v<decltype(&KestrovaModuleConstructor), NSModuleConstructorProcPtr> &&
              std::is_same_v<decltype(&KestrovaModuleDestructor), NSModuleDestructorProcPtr>);
static_assert(sizeof(Kestrova) == 2 * sizeof(void*), "a vtable pointer and the count");

namespace {

struct InterfaceEntry {
    const nsIID* iid;
    long offset;  // from the object to the interface pointer
};

// Single inheritance: every interface pointer is the object's own address.
const InterfaceEntry kInterfaceTable[] = {
    {&nsKestrovaCommand::kIID, 0},
    {&nsISupports::kIID, 0},
    {nullptr, 0},
};

// A result text in the caller's heap: length + 1 bytes with the terminating zero.
nsresult HandOver(std::string_view text, char** result) {
    auto* block = static_cast<char*>(nsMemoryAlloc(text.size() + 1));
    *result = block;
    if (!block) return NS_ERROR_OUT_OF_MEMORY;
    memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return NS_OK;
}

// A text operation's result, or NS_ERROR_FAILURE and no text.
nsresult HandOver(const std::optional<ByteBuffer>& text, char** result) {
    if (!text) {
        *result = nullptr;
        return NS_ERROR_FAILURE;
    }
    return HandOver(text->view(), result);
}

}  // namespace

nsresult NS_STDCALL Kestrova::QueryInterface(const nsIID& iid, void** result) {
    if (!result) return NS_ERROR_INVALID_POINTER;
    for (const InterfaceEntry* entry = kInterfaceTable; entry->iid; ++entry) {
        if (*entry->iid == iid) {
            auto* found = reinterpret_cast<nsISupports*>(reinterpret_cast<char*>(this) + entry->offset);
            found->AddRef();
            *result = found;
            return NS_OK;
        }
    }
    *result = nullptr;
    return NS_NOINTERFACE;
}

Kestrova::Kestrova() { AddProcessProviderUser(); }

Kestrova::~Kestrova() { RemoveProcessProviderUser(); }

nsrefcnt NS_STDCALL Kestrova::AddRef() { return ++mRefCnt; }

nsrefcnt NS_STDCALL Kestrova::Release() {
    if (--mRefCnt > 0) return mRefCnt;
    mRefCnt = 1;  // whatever runs during destruction cannot release it again
    delete this;
    return 0;
}

// Each method refuses a null result pointer before doing any work, so a call
// that cannot hand its result over changes nothing (no file encrypted unseen).

// A ciphertext holding a zero byte cannot travel as a text: a failure, never a cut value.
nsresult NS_STDCALL Kestrova::EncryptString(const char* passPhrase, const char* plainText, char** result) {
    if (!result) return NS_ERROR_INVALID_POINTER;
    return HandOver(EncryptText(passPhrase, plainText), result);
}

nsresult NS_STDCALL Kestrova::DecryptString(const char* passPhrase, const char* encryptedText, char** result) {
    if (!result) return NS_ERROR_INVALID_POINTER;
    return HandOver(DecryptText(passPhrase, encryptedText), result);
}

nsresult NS_STDCALL Kestrova::EncryptFile(const char* path, char** result) {
    if (!result) return NS_ERROR_INVALID_POINTER;
    EncryptFileContents(path, FilePassPhraseSetting());
    return HandOver(std::string_view(), result);
}

nsresult NS_STDCALL Kestrova::DecryptFile(const char* path, char** result) {
    if (!result) return NS_ERROR_INVALID_POINTER;
    return HandOver(DecryptFileContents(path, FilePassPhraseSetting()).view(), result);
}

// The browser finds the module by this exact, undecorated name (ordinal 1, see Kestrova.def).
extern "C" nsresult NSGetModule(nsIComponentManager*, nsIFile*, nsIModule** result) {
    return NS_NewGenericModule2(&kKestrovaModuleInfo, result);
}
