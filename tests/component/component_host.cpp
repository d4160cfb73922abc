#include "component_host.h"

#include <cstdio>

#include "xpcom_stand_in.h"

namespace host {

nsresult ComponentManager::QueryInterface(const nsIID& iid, void** result) {
    if (iid == nsISupports::kIID || iid == nsIComponentManager::kIID) {
        *result = static_cast<nsIComponentManager*>(this);
    } else if (iid == nsIComponentRegistrar::kIID) {
        *result = static_cast<nsIComponentRegistrar*>(this);
    } else {
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    ++count;
    return NS_OK;
}

nsresult ComponentManager::RegisterFactoryLocation(const nsCID& cid, const char* className, const char* contractID,
                                                   nsIFile* file, const char* loaderStr, const char* type) {
    registered.push_back({cid, className ? className : "(null)", contractID ? contractID : "(null)", file,
                          loaderStr ? loaderStr : "(null)", type ? type : "(null)"});
    return registerResult;
}

nsresult ComponentManager::UnregisterFactoryLocation(const nsCID& cid, nsIFile* file) {
    unregistered.push_back({cid, file});
    return NS_OK;
}

nsresult StubFile::QueryInterface(const nsIID& iid, void** result) {
    if (iid == nsISupports::kIID) {
        *result = this;
        ++count;
        return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
}

TextResult TakeResult(nsresult status, char* result) {
    TextResult taken;
    taken.status = status;
    if (result) {
        taken.blockSize = StandInBlockSize(result);
        taken.text = std::string(result);
        NS_Free(result);
    }
    return taken;
}

std::string NsIdText(const nsID& id) {
    char text[40];
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(id.m0),
             id.m1, id.m2, id.m3[0], id.m3[1], id.m3[2], id.m3[3], id.m3[4], id.m3[5], id.m3[6], id.m3[7]);
    return text;
}

}  // namespace host
