// A test host that treats a component library as the browser's component manager
// does: NSGetModule by its exact name, registration through the host's registrar,
// factories and objects reached by vtable slot only, every result freed with the
// browser's NS_Free (the xpcom.dll stand-in, which counts live blocks).
#pragma once
#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "xpcom_interfaces.h"

namespace host {

// Calls slot `slot` of `object`'s vtable with `object` as its first argument: the
// platform's convention (__stdcall on 32-bit Windows). References travel as pointers.
template <typename Result = nsresult, typename... Args>
Result CallSlot(void* object, int slot, Args... args) {
    using Method = Result(NS_STDCALL*)(void*, Args...);
    void** vtable = *static_cast<void***>(object);
    return reinterpret_cast<Method>(vtable[slot])(object, args...);
}
inline nsrefcnt AddRefSlot(void* object) { return CallSlot<nsrefcnt>(object, 1); }
inline nsrefcnt ReleaseSlot(void* object) { return CallSlot<nsrefcnt>(object, 2); }
inline nsresult QueryInterfaceSlot(void* object, const nsIID& iid, void** result) {
    return CallSlot(object, 0, &iid, result);
}

// Slots of nsIModule, nsIFactory and the cipher interface after the three of nsISupports.
enum ModuleSlot { kGetClassObject = 3, kRegisterSelf, kUnregisterSelf, kCanUnload };
enum FactorySlot { kCreateInstance = 3, kLockFactory };
enum CommandSlot { kEncryptString = 3, kDecryptString, kEncryptFile, kDecryptFile };

struct FactoryLocation {
    nsCID cid{};
    std::string className;
    std::string contractID;
    nsIFile* file = nullptr;
    std::string loaderStr;
    std::string type;
};
struct UnregisteredLocation {
    nsCID cid{};
    nsIFile* file = nullptr;
};

// The component manager handed to the module; it is its own registrar.
class ComponentManager final : public nsIComponentManager, public nsIComponentRegistrar {
public:
    std::vector<FactoryLocation> registered;
    std::vector<UnregisteredLocation> unregistered;
    nsresult registerResult = NS_OK;  // what RegisterFactoryLocation answers
    nsrefcnt count = 1;               // the host's own reference

    NS_IMETHOD QueryInterface(const nsIID& iid, void** result) override;
    NS_IMETHOD_(nsrefcnt) AddRef() override { return ++count; }
    NS_IMETHOD_(nsrefcnt) Release() override { return --count; }

    NS_IMETHOD GetClassObject(const nsCID&, const nsIID&, void**) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD GetClassObjectByContractID(const char*, const nsIID&, void**) override {
        return NS_ERROR_NOT_IMPLEMENTED;
    }
    NS_IMETHOD CreateInstance(const nsCID&, nsISupports*, const nsIID&, void**) override {
        return NS_ERROR_NOT_IMPLEMENTED;
    }
    NS_IMETHOD CreateInstanceByContractID(const char*, nsISupports*, const nsIID&, void**) override {
        return NS_ERROR_NOT_IMPLEMENTED;
    }

    NS_IMETHOD AutoRegister(nsIFile*) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD AutoUnregister(nsIFile*) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD RegisterFactory(const nsCID&, const char*, const char*, nsIFactory*) override {
        return NS_ERROR_NOT_IMPLEMENTED;
    }
    NS_IMETHOD UnregisterFactory(const nsCID&, nsIFactory*) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD RegisterFactoryLocation(const nsCID& cid, const char* className, const char* contractID,
                                       nsIFile* file, const char* loaderStr, const char* type) override;
    NS_IMETHOD UnregisterFactoryLocation(const nsCID& cid, nsIFile* file) override;
    NS_IMETHOD IsCIDRegistered(const nsCID&, PRBool*) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD IsContractIDRegistered(const char*, PRBool*) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD EnumerateCIDs(nsISimpleEnumerator**) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD EnumerateContractIDs(nsISimpleEnumerator**) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD CIDToContractID(const nsCID&, char**) override { return NS_ERROR_NOT_IMPLEMENTED; }
    NS_IMETHOD ContractIDToCID(const char*, nsCID**) override { return NS_ERROR_NOT_IMPLEMENTED; }
};

// The library's location, as the browser passes it; only handed through.
class StubFile final : public nsIFile {
public:
    nsrefcnt count = 1;
    NS_IMETHOD QueryInterface(const nsIID& iid, void** result) override;
    NS_IMETHOD_(nsrefcnt) AddRef() override { return ++count; }
    NS_IMETHOD_(nsrefcnt) Release() override { return --count; }
};

// A result text taken over from a method call: freed with NS_Free at once.
struct TextResult {
    nsresult status = NS_ERROR_FAILURE;
    std::optional<std::string> text;  // nullopt for a null result pointer
    long blockSize = -1;              // bytes the browser's allocator handed out
};
TextResult TakeResult(nsresult status, char* result);

std::string NsIdText(const nsID& id);

// Points `library`'s import of `function` from `dll` at `replacement`, as the
// loader would have bound it, so that the library's own calls of it come
// there; returns false when the library does not import it by that name.
bool ReplaceImport(HMODULE library, const char* dll, const char* function, const void* replacement);

// Whether this thread holds the loader's lock, as it does while the system
// runs a DllMain (or a TLS callback) of any module.
bool LoaderLockHeld();

}  // namespace host

inline std::ostream& operator<<(std::ostream& out, const nsID& id) { return out << host::NsIdText(id); }
