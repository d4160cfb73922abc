// The base types of the browser's component ABI, written from its published
// binary facts: result codes, identifiers, calling conventions and nsISupports.
#pragma once
#include <cstdint>

using nsresult = uint32_t;
using nsrefcnt = uint32_t;  // 32 bits on Windows, also on 64-bit Windows
using PRBool = int;
using PRUint32 = uint32_t;

inline constexpr PRBool PR_TRUE = 1;
inline constexpr PRBool PR_FALSE = 0;

inline constexpr nsresult NS_OK = 0;
inline constexpr nsresult NS_ERROR_NOT_IMPLEMENTED = 0x80004001;
inline constexpr nsresult NS_NOINTERFACE = 0x80004002;
inline constexpr nsresult NS_ERROR_INVALID_POINTER = 0x80004003;
inline constexpr nsresult NS_ERROR_FAILURE = 0x80004005;
inline constexpr nsresult NS_ERROR_OUT_OF_MEMORY = 0x8007000E;
inline constexpr nsresult NS_ERROR_ILLEGAL_VALUE = 0x80070057;
inline constexpr nsresult NS_ERROR_NO_AGGREGATION = 0x80040110;
inline constexpr nsresult NS_ERROR_FACTORY_NOT_REGISTERED = 0x80040154;

constexpr bool NS_FAILED(nsresult result) { return (result & 0x80000000u) != 0; }
constexpr bool NS_SUCCEEDED(nsresult result) { return !NS_FAILED(result); }

// Interface methods and record callbacks are __stdcall on 32-bit Windows;
// 64-bit Windows has one convention.
#if defined(__i386__)
#define NS_STDCALL __attribute__((stdcall))
#else
#define NS_STDCALL
#endif
#define NS_IMETHOD virtual nsresult NS_STDCALL
#define NS_IMETHOD_(type) virtual type NS_STDCALL
#define NS_CALLBACK(name) nsresult(NS_STDCALL* name)

// For compile-time checks that a member function is callable as an interface slot.
template <typename T>
inline constexpr bool nsIsSlotMethod = false;
template <typename R, typename C, typename... Args>
inline constexpr bool nsIsSlotMethod<R (NS_STDCALL C::*)(Args...)> = true;

// Class and interface identifiers: 16 bytes laid out like a Windows GUID.
struct nsID {
    uint32_t m0;
    uint16_t m1;
    uint16_t m2;
    uint8_t m3[8];

    bool Equals(const nsID& other) const {
        if (m0 != other.m0 || m1 != other.m1 || m2 != other.m2) return false;
        for (int i = 0; i < 8; ++i)
            if (m3[i] != other.m3[i]) return false;
        return true;
    }
};
using nsCID = nsID;
using nsIID = nsID;
static_assert(sizeof(nsID) == 16 && alignof(nsID) == 4, "nsID is laid out like a GUID");

inline bool operator==(const nsID& a, const nsID& b) { return a.Equals(b); }
inline bool operator!=(const nsID& a, const nsID& b) { return !a.Equals(b); }

// Slots 0..2 of every interface. No virtual destructor: it would shift the slots.
class nsISupports {
public:
    static constexpr nsIID kIID = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    NS_IMETHOD QueryInterface(const nsIID& iid, void** result) = 0;
    NS_IMETHOD_(nsrefcnt) AddRef() = 0;
    NS_IMETHOD_(nsrefcnt) Release() = 0;
};
