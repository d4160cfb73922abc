// COM on the setup program's one thread. The module registrations call
// entry points that use COM as regsvr32 lets them (a registrar, the component
// categories manager), and the shell is reached through COM: each such step
// holds a ComApartment for as long as it calls into COM, and this is the one
// place that initialises COM and releases it again.
#pragma once
#include "win32/outcome.h"

// Initialises COM (and OLE) apartment-threaded for the calling thread, as
// regsvr32 does before it calls a module, and releases it on destruction when
// this object's initialisation counted. Thread already initialised (S_FALSE)
// or initialised in another model (RPC_E_CHANGED_MODE) is no failure: COM is
// usable either way. Move-only in effect: neither copied nor moved.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // Success, or the failure status of the initialisation: COM cannot be used.
    const Outcome& Status() const { return status_; }

private:
    Outcome status_;
    bool release_ = false;
};
