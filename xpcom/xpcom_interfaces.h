// The platform interfaces that a component module meets, in slot order.
#pragma once
#include "xpcom_base.h"

// Handed through only; no component here calls their own methods.
class nsIFile : public nsISupports {};
// Needed as a type for the registrar's two enumeration methods, which keep their slots and
// signatures through it.
class nsISimpleEnumerator : public nsISupports {};

// Calls go by slot number, so the order of these methods is fixed: after the three of nsISupports,
// GetClassObject is slot 3 and CreateInstanceByContractID slot 6. The generic module uses this
// interface to query for the registrar.
class nsIComponentManager : public nsISupports {
public:
    static constexpr nsIID kIID = {0xA88E5A60, 0x205A, 0x4BB1, {0x94, 0xE1, 0x26, 0x28, 0xDA, 0xF5, 0x1E, 0xAE}};
    NS_IMETHOD GetClassObject(const nsCID& cid, const nsIID& iid, void** result) = 0;
    NS_IMETHOD GetClassObjectByContractID(const char* contractID, const nsIID& iid, void** result) = 0;
    NS_IMETHOD CreateInstance(const nsCID& cid, nsISupports* outer, const nsIID& iid, void** result) = 0;
    NS_IMETHOD CreateInstanceByContractID(const char* contractID, nsISupports* outer, const nsIID& iid,
                                          void** result) = 0;
};

// The generic module calls RegisterFactoryLocation and UnregisterFactoryLocation, slots 7 and 8.
// The four methods declared before them must stay, even where nothing calls them, or those calls
// would land in the wrong slots.
class nsIComponentRegistrar : public nsISupports {
public:
    static constexpr nsIID kIID = {0x2417CBFE, 0x65AD, 0x48A6, {0xB4, 0xB6, 0xEB, 0x84, 0xDB, 0x17, 0x43, 0x92}};
    NS_IMETHOD AutoRegister(nsIFile* location) = 0;
    NS_IMETHOD AutoUnregister(nsIFile* location) = 0;
    // Writing "class" in the parameter declares nsIFactory in the enclosing namespace, since its
    // definition comes further down.
    NS_IMETHOD RegisterFactory(const nsCID& cid, const char* className, const char* contractID,
                               class nsIFactory* factory) = 0;
    NS_IMETHOD UnregisterFactory(const nsCID& cid, class nsIFactory* factory) = 0;
    NS_IMETHOD RegisterFactoryLocation(const nsCID& cid, const char* className, const char* contractID,
                                       nsIFile* file, const char* loaderStr, const char* type) = 0;
    NS_IMETHOD UnregisterFactoryLocation(const nsCID& cid, nsIFile* file) = 0;
    NS_IMETHOD IsCIDRegistered(const nsCID& cid, PRBool* result) = 0;
    NS_IMETHOD IsContractIDRegistered(const char* contractID, PRBool* result) = 0;
    NS_IMETHOD EnumerateCIDs(nsISimpleEnumerator** result) = 0;
    NS_IMETHOD EnumerateContractIDs(nsISimpleEnumerator** result) = 0;
    NS_IMETHOD CIDToContractID(const nsCID& cid, char** result) = 0;
    NS_IMETHOD ContractIDToCID(const char* contractID, nsCID** result) = 0;
};

// Implemented by nsGenericFactory and called by the host through slots 3 and 4, so a changed
// signature here must still match the platform's.
class nsIFactory : public nsISupports {
public:
    static constexpr nsIID kIID = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    NS_IMETHOD CreateInstance(nsISupports* outer, const nsIID& iid, void** result) = 0;
    NS_IMETHOD LockFactory(PRBool lock) = 0;
};

// Implemented by nsGenericModule; the host enters through slots 3 to 6, in the order
// GetClassObject, RegisterSelf, UnregisterSelf, CanUnload.
class nsIModule : public nsISupports {
public:
    static constexpr nsIID kIID = {0x7392D032, 0x5371, 0x11D3, {0x99, 0x4E, 0x00, 0x80, 0x5F, 0xD2, 0x6F, 0xEE}};
    NS_IMETHOD GetClassObject(nsIComponentManager* manager, const nsCID& cid, const nsIID& iid, void** result) = 0;
    NS_IMETHOD RegisterSelf(nsIComponentManager* manager, nsIFile* location, const char* loaderStr,
                            const char* type) = 0;
    NS_IMETHOD UnregisterSelf(nsIComponentManager* manager, nsIFile* location, const char* loaderStr) = 0;
    NS_IMETHOD CanUnload(nsIComponentManager* manager, PRBool* result) = 0;
};
