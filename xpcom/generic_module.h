// The generic module and generic factory: they turn a component's constant
// records into registration and object creation. The records' layout is the
// platform's, checked below for both Windows targets.
#pragma once
#include <cstddef>

#include "xpcom_interfaces.h"

// Declared ahead because the callback types take a pointer to the record, and the record in turn
// holds those callbacks.
struct nsModuleComponentInfo;

using NSConstructorProcPtr = NS_CALLBACK()(nsISupports* outer, const nsIID& iid, void** result);
using NSRegisterSelfProcPtr = NS_CALLBACK()(nsIComponentManager* manager, nsIFile* location,
                                            const char* loaderStr, const char* type,
                                            const nsModuleComponentInfo* info);
using NSUnregisterSelfProcPtr = NS_CALLBACK()(nsIComponentManager* manager, nsIFile* location,
                                              const char* loaderStr, const nsModuleComponentInfo* info);
using NSFactoryDestructorProcPtr = void(NS_STDCALL*)();
using NSGetInterfacesProcPtr = NS_CALLBACK()(PRUint32* count, nsIID*** array);
using NSGetLanguageHelperProcPtr = NS_CALLBACK()(PRUint32 language, nsISupports** helper);
using NSModuleConstructorProcPtr = NS_CALLBACK()(nsIModule* self);
using NSModuleDestructorProcPtr = void(NS_STDCALL*)(nsIModule* self);

// One component's constant record. Field order and types are binary layout, so a field cannot be
// moved, added or resized without breaking the checks below.
struct nsModuleComponentInfo {
    const char* description;
    nsCID cid;
    const char* contractID;
    // When null, RegisterSelf skips the component and its factory answers
    // NS_ERROR_FACTORY_NOT_REGISTERED.
    NSConstructorProcPtr constructor;
    // Optional; runs after the component's location is registered, and a failure ends the whole
    // registration.
    NSRegisterSelfProcPtr registerSelfProc;
    // Optional; runs before the component's location is unregistered, and its result is ignored.
    NSUnregisterSelfProcPtr unregisterSelfProc;
    NSFactoryDestructorProcPtr factoryDestructor;
    NSGetInterfacesProcPtr getInterfacesProc;
    NSGetLanguageHelperProcPtr getLanguageHelperProc;
    void** classInfoGlobal;  // nsIClassInfo**
    PRUint32 flags;
};

inline constexpr PRUint32 NS_MODULEINFO_VERSION = 0x15000;

struct nsModuleInfo {
    PRUint32 version;
    const char* moduleName;
    // An array of componentCount records; factories point straight into it.
    const nsModuleComponentInfo* components;
    PRUint32 componentCount;
    // Optional; a failure here makes the registration or factory request that triggered it fail
    // with the same code.
    NSModuleConstructorProcPtr constructor;
    NSModuleDestructorProcPtr destructor;
};

#if defined(__i386__)
// Nine 4-byte pointers, the 16-byte cid and the 4-byte flags: 36 + 16 + 4 = 56.
static_assert(sizeof(nsModuleComponentInfo) == 56);
static_assert(offsetof(nsModuleComponentInfo, cid) == 4 && offsetof(nsModuleComponentInfo, contractID) == 20 &&
              offsetof(nsModuleComponentInfo, constructor) == 24 &&
              offsetof(nsModuleComponentInfo, registerSelfProc) == 28 &&
              offsetof(nsModuleComponentInfo, unregisterSelfProc) == 32 &&
              offsetof(nsModuleComponentInfo, factoryDestructor) == 36 &&
              offsetof(nsModuleComponentInfo, getInterfacesProc) == 40 &&
              offsetof(nsModuleComponentInfo, getLanguageHelperProc) == 44 &&
              offsetof(nsModuleComponentInfo, classInfoGlobal) == 48 && offsetof(nsModuleComponentInfo, flags) == 52);
static_assert(sizeof(nsModuleInfo) == 24);
#elif defined(__x86_64__)
// Nine 8-byte pointers and the cid put flags at 72 + 16 = 88; its 4 bytes end at 92, padded to 96
// for 8-byte alignment.
static_assert(sizeof(nsModuleComponentInfo) == 96);
static_assert(offsetof(nsModuleComponentInfo, cid) == 8 && offsetof(nsModuleComponentInfo, contractID) == 24 &&
              offsetof(nsModuleComponentInfo, constructor) == 32 && offsetof(nsModuleComponentInfo, flags) == 88);
// Both 4-byte fields are followed by a pointer, so each takes 8 bytes with padding: 2 * 8 + 4 * 8
// = 48.
static_assert(sizeof(nsModuleInfo) == 48);
#endif

// A new generic module for the records, holding one reference; the records must
// outlive it. NS_ERROR_OUT_OF_MEMORY when it cannot be allocated.
nsresult NS_NewGenericModule2(const nsModuleInfo* info, nsIModule** result);
