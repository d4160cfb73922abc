// The component's cipher methods, called as the browser calls them (NSGetModule,
// factory, vtable slots, every result freed with NS_Free), against the floor:
// the same CryptoAPI work written bare on a provider context acquired once,
// its result handed over in the browser's heap as any implementation must;
// and against the per-call pattern the component used to follow, which
// acquires and releases a provider context for every call.
//
//   cipher_bench.exe KESTROVA_DLL SIDES OPERATION CALLS
//     SIDES      all: the component and the floor one call each in turn, the
//                per-call pattern every 8th turn (it costs a thousand times
//                more); or one side alone: component, floor or per-call
//                (its peak memory, and the per-call pattern where no other
//                context is held, as in a browser without other CryptoAPI users)
//     OPERATION  text: EncryptString and DecryptString of a short text;
//                file: EncryptFile and DecryptFile of a 100 KB file
// Prints "encrypt|decrypt SIDE MEDIAN_NS" lines, one per operation and side.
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
#include "xpcom_stand_in.h"

using namespace host;

namespace {

constexpr nsCID kKestrovaCID = {0x39390349, 0xD551, 0x4659, {0xAC, 0xDC, 0x22, 0xEB, 0xF7, 0x7D, 0x58, 0x6F}};
const char kPassPhrase[] = "SAMPLEBAR";
const char kPlainText[] = "the supervisor's password, a hint or an address";
constexpr DWORD kKeyFlags = CRYPT_EXPORTABLE | (128u << 16);
constexpr size_t kFileBytes = 100 * 1024;

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ---- the bare CryptoAPI work, on a given provider context ---------------------

struct Key {
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    Key(HCRYPTPROV provider, const char* passPhrase) {
        CryptCreateHash(provider, CALG_MD5, 0, 0, &hash);
        CryptHashData(hash, reinterpret_cast<const BYTE*>(passPhrase), static_cast<DWORD>(strlen(passPhrase)), 0);
        CryptDeriveKey(provider, CALG_RC4, hash, kKeyFlags, &key);
    }
    ~Key() {
        CryptDestroyKey(key);
        CryptDestroyHash(hash);
    }
};

// Header marker + RC4(text + trailer marker) in a new block, as EncryptString's result.
char* BareEncryptText(HCRYPTPROV provider, const char* passPhrase, const char* text) {
    Key key(provider, passPhrase);
    const size_t length = strlen(text);
    auto* result = static_cast<char*>(NS_Alloc(length + 33));
    memcpy(result, kHeaderMarker.data(), 16);
    memcpy(result + 16, text, length);
    memcpy(result + 16 + length, kTrailerMarker.data(), 16);
    DWORD dataLength = static_cast<DWORD>(length + 16);
    CryptEncrypt(key.key, 0, TRUE, 0, reinterpret_cast<BYTE*>(result + 16), &dataLength, dataLength);
    result[length + 32] = '\0';
    return result;
}

// The plain text of a raw form in a new block, as DecryptString's result.
char* BareDecryptText(HCRYPTPROV provider, const char* passPhrase, const char* raw) {
    Key key(provider, passPhrase);
    const size_t length = strlen(raw) - 16;
    auto* result = static_cast<char*>(NS_Alloc(length + 1));
    memcpy(result, raw + 16, length);
    DWORD dataLength = static_cast<DWORD>(length);
    CryptDecrypt(key.key, 0, TRUE, 0, reinterpret_cast<BYTE*>(result), &dataLength);
    result[length - 16] = '\0';
    return result;
}

HANDLE OpenShared(const char* path, DWORD access) {
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// In place, in 1000-byte sections each from the start of the key stream.
void BareEncryptFile(HCRYPTPROV provider, const char* passPhrase, const char* path) {
    Key key(provider, passPhrase);
    HANDLE reader = OpenShared(path, GENERIC_READ);
    HANDLE writer = OpenShared(path, GENERIC_WRITE);
    char section[kFileSectionSize];
    DWORD length = 0;
    do {
        ReadFile(reader, section, static_cast<DWORD>(kFileSectionSize), &length, nullptr);
        CryptEncrypt(key.key, 0, TRUE, 0, reinterpret_cast<BYTE*>(section), &length, length);
        DWORD written = 0;
        WriteFile(writer, section, length, &written, nullptr);
    } while (length == kFileSectionSize);
    CloseHandle(writer);
    CloseHandle(reader);
}

// The decrypted contents in a new block.
char* BareDecryptFile(HCRYPTPROV provider, const char* passPhrase, const char* path) {
    Key key(provider, passPhrase);
    HANDLE reader = OpenShared(path, GENERIC_READ);
    std::string contents;
    char section[kFileSectionSize];
    DWORD length = 0;
    do {
        ReadFile(reader, section, static_cast<DWORD>(kFileSectionSize), &length, nullptr);
        CryptDecrypt(key.key, 0, TRUE, 0, reinterpret_cast<BYTE*>(section), &length);
        contents.append(section, length);
    } while (length == kFileSectionSize);
    CloseHandle(reader);
    auto* result = static_cast<char*>(NS_Alloc(contents.size() + 1));
    memcpy(result, contents.c_str(), contents.size() + 1);
    return result;
}

HCRYPTPROV AcquireProvider() {
    HCRYPTPROV provider = 0;
    CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    return provider;
}

// ---- the sides ------------------------------------------------------------------

enum Side { kComponent, kFloor, kPerCall, kSides };
const char* const kSideNames[kSides] = {"component", "floor", "per-call"};

struct Bench {
    void* object = nullptr;       // the component's object
    HCRYPTPROV floorProvider = 0;  // acquired once
    std::string filePassPhrase;
    std::string path;
    std::string raw;  // what the text is encrypted to
    std::vector<double> encrypt[kSides];
    std::vector<double> decrypt[kSides];
};

// One call of `side` for each operation, each timed alone.
void TextTurn(Bench& bench, Side side) {
    double start = Now();
    if (side == kComponent) {
        char* result = nullptr;
        CallSlot(bench.object, kEncryptString, kPassPhrase, kPlainText, &result);
        NS_Free(result);
    } else if (side == kFloor) {
        NS_Free(BareEncryptText(bench.floorProvider, kPassPhrase, kPlainText));
    } else {
        HCRYPTPROV provider = AcquireProvider();
        NS_Free(BareEncryptText(provider, kPassPhrase, kPlainText));
        CryptReleaseContext(provider, 0);
    }
    bench.encrypt[side].push_back(Now() - start);

    start = Now();
    if (side == kComponent) {
        char* result = nullptr;
        CallSlot(bench.object, kDecryptString, kPassPhrase, bench.raw.c_str(), &result);
        NS_Free(result);
    } else if (side == kFloor) {
        NS_Free(BareDecryptText(bench.floorProvider, kPassPhrase, bench.raw.c_str()));
    } else {
        HCRYPTPROV provider = AcquireProvider();
        NS_Free(BareDecryptText(provider, kPassPhrase, bench.raw.c_str()));
        CryptReleaseContext(provider, 0);
    }
    bench.decrypt[side].push_back(Now() - start);
}

// Encrypts the file and decrypts it; a second encryption (not timed) brings it
// back to the plain bytes, so every turn works on the same contents.
void FileTurn(Bench& bench, Side side) {
    const char* path = bench.path.c_str();
    const char* phrase = bench.filePassPhrase.c_str();
    double start = Now();
    if (side == kComponent) {
        char* result = nullptr;
        CallSlot(bench.object, kEncryptFile, path, &result);
        NS_Free(result);
    } else if (side == kFloor) {
        BareEncryptFile(bench.floorProvider, phrase, path);
    } else {
        HCRYPTPROV provider = AcquireProvider();
        BareEncryptFile(provider, phrase, path);
        CryptReleaseContext(provider, 0);
    }
    bench.encrypt[side].push_back(Now() - start);

    start = Now();
    if (side == kComponent) {
        char* result = nullptr;
        CallSlot(bench.object, kDecryptFile, path, &result);
        NS_Free(result);
    } else if (side == kFloor) {
        NS_Free(BareDecryptFile(bench.floorProvider, phrase, path));
    } else {
        HCRYPTPROV provider = AcquireProvider();
        NS_Free(BareDecryptFile(provider, phrase, path));
        CryptReleaseContext(provider, 0);
    }
    bench.decrypt[side].push_back(Now() - start);

    if (side == kComponent) {
        char* result = nullptr;
        CallSlot(bench.object, kEncryptFile, path, &result);
        NS_Free(result);
    } else {
        HCRYPTPROV provider = bench.floorProvider ? bench.floorProvider : AcquireProvider();
        BareEncryptFile(provider, phrase, path);
        if (!bench.floorProvider) CryptReleaseContext(provider, 0);
    }
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        fclose(file);
    }
    return bytes;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

// The folder of `path`, with its backslash.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fputs("usage: cipher_bench.exe KESTROVA_DLL all|component|floor|per-call text|file CALLS\n", stderr);
        return 2;
    }
    const std::string sides = argv[2];
    const bool files = std::string(argv[3]) == "file";
    const int calls = atoi(argv[4]);
    const bool all = sides == "all";
    const bool alone[kSides] = {sides == "component", sides == "floor", sides == "per-call"};

    Bench bench;
    char temp[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, temp)) return 3;
    bench.path = std::string(temp) + "cipher_bench.txt";
    char setting[64] = "";
    GetPrivateProfileStringA("Kestrova", "FilePassPhrase", "", setting, sizeof setting,
                             (FolderOf(argv[1]) + "Kestrova.ini").c_str());
    bench.filePassPhrase = setting;
    if (files && bench.filePassPhrase.empty()) {
        fputs("cipher_bench: no FilePassPhrase in the Kestrova.ini beside the library\n", stderr);
        return 3;
    }
    std::string plainFile;
    for (size_t i = 0; plainFile.size() < kFileBytes; ++i) plainFile += "line " + std::to_string(i) + " of a file\r\n";
    plainFile.resize(kFileBytes);
    if (files && !WriteAll(bench.path, plainFile)) return 3;

    // The component, loaded only when it takes part.
    HMODULE library = nullptr;
    ComponentManager manager;
    StubFile location;
    void* module = nullptr;
    void* factory = nullptr;
    if (all || alone[kComponent]) {
        library = LoadLibraryA(argv[1]);
        using GetModuleProc = nsresult (*)(nsIComponentManager*, nsIFile*, void**);
        auto getModule = reinterpret_cast<GetModuleProc>(
            reinterpret_cast<void (*)()>(library ? GetProcAddress(library, "NSGetModule") : nullptr));
        if (!getModule || getModule(&manager, &location, &module) != NS_OK ||
            CallSlot(module, kGetClassObject, &manager, &kKestrovaCID, &nsIFactory::kIID, &factory) != NS_OK ||
            CallSlot(factory, kCreateInstance, static_cast<void*>(nullptr), &kKestrovaCID, &bench.object) != NS_OK)
            return 4;
    }
    if (all || alone[kFloor]) bench.floorProvider = AcquireProvider();

    // The sides must give the same bytes, or the comparison means nothing.
    {
        HCRYPTPROV provider = AcquireProvider();
        char* bare = BareEncryptText(provider, kPassPhrase, kPlainText);
        bench.raw = bare;
        NS_Free(bare);
        std::string encrypted;
        if (files) {
            BareEncryptFile(provider, bench.filePassPhrase.c_str(), bench.path.c_str());
            encrypted = ReadAll(bench.path);
            char* plain = BareDecryptFile(provider, bench.filePassPhrase.c_str(), bench.path.c_str());
            const bool same = plain == plainFile && encrypted != plainFile && encrypted.size() == plainFile.size();
            NS_Free(plain);
            if (!same || !WriteAll(bench.path, plainFile)) return 5;
        }
        CryptReleaseContext(provider, 0);
        if (bench.object) {
            char* result = nullptr;
            CallSlot(bench.object, kEncryptString, kPassPhrase, kPlainText, &result);
            const bool same = result && bench.raw == result;
            NS_Free(result);
            if (!same) return 5;
            if (files) {
                result = nullptr;
                CallSlot(bench.object, kEncryptFile, bench.path.c_str(), &result);
                NS_Free(result);
                const bool encryptedAlike = ReadAll(bench.path) == encrypted;
                result = nullptr;
                CallSlot(bench.object, kDecryptFile, bench.path.c_str(), &result);
                const bool decryptedAlike = result && plainFile == result;
                NS_Free(result);
                if (!encryptedAlike || !decryptedAlike || !WriteAll(bench.path, plainFile)) return 5;
            }
        }
    }

    const auto turn = files ? FileTurn : TextTurn;
    for (int i = 0; i < calls; ++i) {
        if (all) {
            // Each side goes first every other turn, so neither always follows the other's work.
            turn(bench, i % 2 ? kFloor : kComponent);
            turn(bench, i % 2 ? kComponent : kFloor);
            if (i % 8 == 0) turn(bench, kPerCall);
        } else {
            for (int side = 0; side < kSides; ++side)
                if (alone[side]) turn(bench, static_cast<Side>(side));
        }
    }
    for (int side = 0; side < kSides; ++side) {
        if (bench.encrypt[side].empty()) continue;
        printf("encrypt %s %.0f\n", kSideNames[side], Median(bench.encrypt[side]) * 1e9);
        printf("decrypt %s %.0f\n", kSideNames[side], Median(bench.decrypt[side]) * 1e9);
    }

    if (files && ReadAll(bench.path) != plainFile) return 6;  // every turn left the plain file
    DeleteFileA(bench.path.c_str());
    if (bench.object) ReleaseSlot(bench.object);
    if (factory) ReleaseSlot(factory);
    if (module) ReleaseSlot(module);
    if (bench.floorProvider) CryptReleaseContext(bench.floorProvider, 0);
    if (library) FreeLibrary(library);
    return StandInLiveBlocks() == 0 ? 0 : 7;
}
