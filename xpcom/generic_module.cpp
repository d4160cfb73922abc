/*
 * Turns constant component records into a working module. NS_NewGenericModule2 wraps a module
 * record; RegisterSelf hands its components to the browser's registrar, and GetClassObject finds a
 * component by class ID and returns a factory whose CreateInstance calls that component's
 * constructor. Module and factory keep plain pointers into the records, so the records must
 * outlive both. Counts start at zero, so whoever creates an object must take the first reference
 * before using it.
 */
#include "generic_module.h"

#include <atomic>

#include "xpcom_memory.h"

namespace {

// Reference counting of the module and factory objects, which the browser may
// use from several threads.
class nsAtomicCount {
public:
    nsrefcnt Increment() { return ++count_; }
    // The new value comes from the same atomic step as the subtraction: when two threads release
    // at 2, one gets 1 and the other 0, so just one of them deletes the object.
    nsrefcnt Decrement() { return --count_; }

private:
    std::atomic<nsrefcnt> count_{0};
};

// Creates objects of one component through the record's constructor.
class nsGenericFactory final : public nsIFactory, public nsHeapAllocated {
public:
    explicit nsGenericFactory(const nsModuleComponentInfo* info) : info_(info) {}
    ~nsGenericFactory() {
        // GetClassObject makes a new factory at each call, so this callback can run several times
        // for one record.
        if (info_->factoryDestructor) info_->factoryDestructor();
    }

    NS_IMETHOD QueryInterface(const nsIID& iid, void** result) override {
        if (!result) return NS_ERROR_INVALID_POINTER;
        if (iid == nsIFactory::kIID || iid == nsISupports::kIID) {
            AddRef();
            *result = static_cast<nsIFactory*>(this);
            return NS_OK;
        }
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    NS_IMETHOD_(nsrefcnt) AddRef() override { return count_.Increment(); }
    NS_IMETHOD_(nsrefcnt) Release() override {
        nsrefcnt count = count_.Decrement();
        // The count was copied to a local because the delete destroys count_; nothing after it may
        // touch a member.
        if (count == 0) delete this;
        return count;
    }
    NS_IMETHOD CreateInstance(nsISupports* outer, const nsIID& iid, void** result) override {
        if (!result) return NS_ERROR_INVALID_POINTER;
        if (!info_->constructor) return NS_ERROR_FACTORY_NOT_REGISTERED;
        // The outer object and the interface ID go through unchecked, so the record's constructor
        // decides about aggregation and unsupported interfaces.
        return info_->constructor(outer, iid, result);
    }
    NS_IMETHOD LockFactory(PRBool) override { return NS_OK; }

private:
    const nsModuleComponentInfo* info_;
    nsAtomicCount count_;
};

class nsGenericModule final : public nsIModule, public nsHeapAllocated {
public:
    explicit nsGenericModule(const nsModuleInfo* info) : info_(info) {}
    ~nsGenericModule() {
        // Pairs with a successful Initialize: a module whose constructor failed or was not yet
        // needed skips its destructor.
        if (initialized_ && info_->destructor) info_->destructor(this);
    }

    NS_IMETHOD QueryInterface(const nsIID& iid, void** result) override {
        if (!result) return NS_ERROR_INVALID_POINTER;
        if (iid == nsIModule::kIID || iid == nsISupports::kIID) {
            AddRef();
            *result = static_cast<nsIModule*>(this);
            return NS_OK;
        }
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    NS_IMETHOD_(nsrefcnt) AddRef() override { return count_.Increment(); }
    NS_IMETHOD_(nsrefcnt) Release() override {
        nsrefcnt count = count_.Decrement();
        if (count == 0) delete this;
        return count;
    }

    NS_IMETHOD GetClassObject(nsIComponentManager*, const nsCID& cid, const nsIID& iid, void** result) override {
        if (!result) return NS_ERROR_INVALID_POINTER;
        *result = nullptr;
        nsresult status = Initialize();
        if (NS_FAILED(status)) return status;
        const nsModuleComponentInfo* component = FindComponent(cid);
        if (!component) return NS_ERROR_FACTORY_NOT_REGISTERED;
        auto* factory = new (std::nothrow) nsGenericFactory(component);
        if (!factory) return NS_ERROR_OUT_OF_MEMORY;
        // This temporary reference keeps the factory alive during QueryInterface. On success the
        // count goes 1, 2, then 1 after Release, which is the caller's; for an unsupported
        // interface it goes 1, then 0, and Release deletes the factory.
        factory->AddRef();
        status = factory->QueryInterface(iid, result);
        factory->Release();
        return status;
    }

    NS_IMETHOD RegisterSelf(nsIComponentManager* manager, nsIFile* location, const char* loaderStr,
                            const char* type) override {
        nsresult status = Initialize();
        if (NS_FAILED(status)) return status;
        nsIComponentRegistrar* registrar = nullptr;
        status = manager->QueryInterface(nsIComponentRegistrar::kIID, reinterpret_cast<void**>(&registrar));
        if (NS_FAILED(status)) return status;
        // Stops at the first failure and returns its code; components registered before it stay
        // registered.
        for (PRUint32 i = 0; i < info_->componentCount && NS_SUCCEEDED(status); ++i) {
            const nsModuleComponentInfo& component = info_->components[i];
            if (!component.constructor) continue;
            status = registrar->RegisterFactoryLocation(component.cid, component.description, component.contractID,
                                                        location, loaderStr, type);
            if (NS_SUCCEEDED(status) && component.registerSelfProc)
                status = component.registerSelfProc(manager, location, loaderStr, type, &component);
        }
        registrar->Release();
        return status;
    }

    NS_IMETHOD UnregisterSelf(nsIComponentManager* manager, nsIFile* location, const char* loaderStr) override {
        nsIComponentRegistrar* registrar = nullptr;
        // Without a registrar the loop still runs, so that the records' own unregister callbacks
        // get their turn.
        if (NS_FAILED(manager->QueryInterface(nsIComponentRegistrar::kIID, reinterpret_cast<void**>(&registrar))))
            registrar = nullptr;
        for (PRUint32 i = 0; i < info_->componentCount; ++i) {
            const nsModuleComponentInfo& component = info_->components[i];
            // Results are ignored so that one failing component does not keep the rest registered.
            // Initialize is not called on this path, so a callback cannot count on the module's
            // constructor having run.
            if (component.unregisterSelfProc) component.unregisterSelfProc(manager, location, loaderStr, &component);
            if (registrar) registrar->UnregisterFactoryLocation(component.cid, location);
        }
        if (registrar) registrar->Release();
        return NS_OK;
    }

    NS_IMETHOD CanUnload(nsIComponentManager*, PRBool* result) override {
        if (!result) return NS_ERROR_INVALID_POINTER;
        *result = PR_FALSE;
        return NS_OK;
    }

private:
    // The module's own constructor runs once, before its first registration or factory.
    nsresult Initialize() {
        if (initialized_) return NS_OK;
        if (info_->constructor) {
            nsresult status = info_->constructor(this);
            if (NS_FAILED(status)) return status;
        }
        // Set only after success, so a failed constructor is tried again at the next registration
        // or factory request.
        initialized_ = true;
        return NS_OK;
    }
    const nsModuleComponentInfo* FindComponent(const nsCID& cid) const {
        // With duplicate class IDs the first record wins. The returned pointer leads into the
        // caller's array, and the factory keeps it.
        for (PRUint32 i = 0; i < info_->componentCount; ++i)
            if (info_->components[i].cid == cid) return &info_->components[i];
        return nullptr;
    }

    const nsModuleInfo* info_;
    nsAtomicCount count_;
    bool initialized_ = false;
};

// On i686 a method without stdcall has another type and fails here, instead of unbalancing the
// stack when the browser calls it.
static_assert(nsIsSlotMethod<decltype(&nsGenericModule::GetClassObject)> &&
              nsIsSlotMethod<decltype(&nsGenericModule::RegisterSelf)> &&
              nsIsSlotMethod<decltype(&nsGenericModule::UnregisterSelf)> &&
              nsIsSlotMethod<decltype(&nsGenericModule::CanUnload)> &&
              nsIsSlotMethod<decltype(&nsGenericFactory::CreateInstance)> &&
              nsIsSlotMethod<decltype(&nsGenericFactory::LockFactory)>);

}  // namespace

nsresult NS_NewGenericModule2(const nsModuleInfo* info, nsIModule** result) {
    if (!info || !result) return NS_ERROR_INVALID_POINTER;
    *result = nullptr;
    auto* module = new (std::nothrow) nsGenericModule(info);
    if (!module) return NS_ERROR_OUT_OF_MEMORY;
    module->AddRef();
    *result = module;
    return NS_OK;
}
