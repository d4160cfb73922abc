#include "com_apartment.h"

#include <ole2.h>

ComApartment::ComApartment() {
    const HRESULT status = OleInitialize(nullptr);
    // S_OK and S_FALSE each count once and are released once; a thread in
    // another model keeps it, and COM works there all the same.
    release_ = SUCCEEDED(status);
    if (!release_ && status != RPC_E_CHANGED_MODE) status_ = Outcome::Failure(static_cast<unsigned long>(status));
}

ComApartment::~ComApartment() {
    if (release_) OleUninitialize();
}
