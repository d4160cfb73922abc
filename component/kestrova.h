// The browser component: one cipher object for the toolbar's script.
#pragma once
#include <windows.h>

#include "generic_module.h"
#include "xpcom_memory.h"

// The system headers name functions EncryptFile and DecryptFile through macros;
// the interface's own methods must keep their names.
#undef EncryptFile
#undef DecryptFile

// Its interface ID is the component's class ID, the same 128-bit value.
class nsKestrovaCommand : public nsISupports {
public:
    static constexpr nsIID kIID = {0x39390349, 0xD551, 0x4659, {0xAC, 0xDC, 0x22, 0xEB, 0xF7, 0x7D, 0x58, 0x6F}};
    // Results are allocated with NS_Alloc and belong to the caller.
    NS_IMETHOD EncryptString(const char* passPhrase, const char* plainText, char** result) = 0;
    NS_IMETHOD DecryptString(const char* passPhrase, const char* encryptedText, char** result) = 0;
    NS_IMETHOD EncryptFile(const char* path, char** result) = 0;
    NS_IMETHOD DecryptFile(const char* path, char** result) = 0;
};

inline constexpr nsCID kKestrovaCID = nsKestrovaCommand::kIID;

// The object. All calls on one object come from one thread: a plain counter.
class Kestrova final : public nsKestrovaCommand {
public:
    // In the browser's heap, where the host sees it; nullptr when there is no memory.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return nsMemoryAlloc(size); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { nsMemoryFree(block); }
    static void operator delete(void* block) noexcept { nsMemoryFree(block); }
    static void* operator new(size_t) = delete;

    // Each object is a user of the library's provider context (process_provider.h).
    Kestrova();
    ~Kestrova();

    NS_IMETHOD QueryInterface(const nsIID& iid, void** result) override;
    NS_IMETHOD_(nsrefcnt) AddRef() override;
    NS_IMETHOD_(nsrefcnt) Release() override;
    NS_IMETHOD EncryptString(const char* passPhrase, const char* plainText, char** result) override;
    NS_IMETHOD DecryptString(const char* passPhrase, const char* encryptedText, char** result) override;
    NS_IMETHOD EncryptFile(const char* path, char** result) override;
    NS_IMETHOD DecryptFile(const char* path, char** result) override;

private:
    nsrefcnt mRefCnt = 0;
};

// Called by the generic factory's CreateInstance.
nsresult NS_STDCALL KestrovaConstructor(nsISupports* outer, const nsIID& iid, void** result);

// Called by the generic module before its first registration or factory, and
// when it goes after that: the module is a user of the library's provider
// context while it lives, so the context is kept between objects and released
// when the browser lets go of the module (and of the last object), outside
// DllMain.
nsresult NS_STDCALL KestrovaModuleConstructor(nsIModule* module);
void NS_STDCALL KestrovaModuleDestructor(nsIModule* module);

extern const nsModuleComponentInfo kKestrovaComponents[1];
extern const nsModuleInfo kKestrovaModuleInfo;

// The component's file pass phrase: the setting FilePassPhrase of section
// [Kestrova] in Kestrova.ini beside the library; empty when it is not set.
// Read at the first file call after the library is loaded and kept until it is
// unloaded (reading the file costs more than encrypting a small one); safe to
// call from several threads at once.
const char* FilePassPhraseSetting();
