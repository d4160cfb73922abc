// EncryptString and DecryptString through the component, loaded and called as
// the browser does (NSGetModule, factory, vtable slots, results freed with
// NS_Free), against the bare CryptoAPI calls they make for the same bytes.
//   cipher_bench.exe KESTROVA_DLL CALLS ROUNDS
// Prints one line per operation: median nanoseconds per call of each side.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cipher_format.h"
#include "component_host.h"

using namespace host;

namespace {

constexpr nsCID kKestrovaCID = {0x39390349, 0xD551, 0x4659, {0xAC, 0xDC, 0x22, 0xEB, 0xF7, 0x7D, 0x58, 0x6F}};
const char kPassPhrase[] = "SAMPLEBAR";
const char kPlainText[] = "the supervisor's password, a hint or an address";

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The calls EncryptText makes, by hand: a fresh context, MD5 of the pass
// phrase, a 128-bit RC4 key, one encryption of text + trailer, all released.
std::string BareCrypt(const char* passPhrase, const std::string& data, bool addTrailer) {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    std::string buffer = data;
    if (addTrailer) buffer += kTrailerMarker;
    CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
    CryptHashData(hash, reinterpret_cast<const BYTE*>(passPhrase), static_cast<DWORD>(std::strlen(passPhrase)), 0);
    CryptDeriveKey(provider, CALG_RC4, hash, CRYPT_EXPORTABLE | (128 << 16), &key);
    DWORD length = static_cast<DWORD>(buffer.size());
    if (addTrailer)
        CryptEncrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(buffer.data()), &length, length);
    else
        CryptDecrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(buffer.data()), &length);
    CryptDestroyKey(key);
    CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return addTrailer ? std::string(kHeaderMarker) + buffer : buffer;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int calls = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    HMODULE library = LoadLibraryA(argv[1]);
    using GetModuleProc = nsresult (*)(nsIComponentManager*, nsIFile*, void**);
    auto getModule = reinterpret_cast<GetModuleProc>(
        reinterpret_cast<void (*)()>(library ? GetProcAddress(library, "NSGetModule") : nullptr));
    if (!getModule) return 3;
    ComponentManager manager;
    StubFile file;
    void* module = nullptr;
    void* factory = nullptr;
    void* object = nullptr;
    if (getModule(&manager, &file, &module) != NS_OK ||
        CallSlot(module, kGetClassObject, &manager, &kKestrovaCID, &nsIFactory::kIID, &factory) != NS_OK ||
        CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &object) != NS_OK)
        return 4;

    // Both sides must give the same bytes, or the comparison means nothing.
    char* encrypted = nullptr;
    CallSlot(object, kEncryptString, kPassPhrase, kPlainText, &encrypted);
    const std::string fromComponent = encrypted ? encrypted : "";
    const std::string bare = BareCrypt(kPassPhrase, kPlainText, true);
    if (!encrypted || fromComponent != bare) return 5;
    TakeResult(NS_OK, encrypted);

    // One call of each side in turn, each timed alone: a load that comes and
    // goes on the machine then falls on both sides alike, and the medians
    // leave out the calls it hit hardest.
    std::vector<double> componentEncrypt, bareEncrypt, componentDecrypt, bareDecrypt;
    const std::string ciphertext = bare.substr(16);
    for (int i = 0; i < calls * rounds; ++i) {
        char* result = nullptr;
        double start = Now();
        CallSlot(object, kEncryptString, kPassPhrase, kPlainText, &result);
        TakeResult(NS_OK, result);
        componentEncrypt.push_back(Now() - start);
        start = Now();
        BareCrypt(kPassPhrase, kPlainText, true);
        bareEncrypt.push_back(Now() - start);
        result = nullptr;
        start = Now();
        CallSlot(object, kDecryptString, kPassPhrase, bare.c_str(), &result);
        TakeResult(NS_OK, result);
        componentDecrypt.push_back(Now() - start);
        start = Now();
        BareCrypt(kPassPhrase, ciphertext, false);
        bareDecrypt.push_back(Now() - start);
    }
    std::printf("encrypt %.0f %.0f\n", Median(componentEncrypt) * 1e9, Median(bareEncrypt) * 1e9);
    std::printf("decrypt %.0f %.0f\n", Median(componentDecrypt) * 1e9, Median(bareDecrypt) * 1e9);
    ReleaseSlot(object);
    ReleaseSlot(factory);
    ReleaseSlot(module);
    return 0;
}
