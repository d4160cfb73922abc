// The one provider context of the process, as both deliverables' operations
// share it: made once however many threads ask at once, giving the known
// answers from any thread, and made again after a release.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "component_cipher.h"
#include "process_provider.h"
#include "setup_cipher.h"
#include "stored_form.h"
#include "win32/handles.h"

namespace {

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs `work(index)` on `count` threads that start together, once all exist.
struct ThreadStart {
    HANDLE go;
    const std::function<void(int)>* work;
    int index;
};

DWORD WINAPI RunOne(void* param) {
    auto* start = static_cast<ThreadStart*>(param);
    WaitForSingleObject(start->go, INFINITE);
    (*start->work)(start->index);
    return 0;
}

void RunTogether(int count, const std::function<void(int)>& work) {
    UniqueKernelHandle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go);
    std::vector<ThreadStart> starts;
    for (int i = 0; i < count; ++i) starts.push_back({go.get(), &work, i});
    std::vector<UniqueKernelHandle> threads;
    for (ThreadStart& start : starts) {
        UniqueKernelHandle thread(CreateThread(nullptr, 0, RunOne, &start, 0, nullptr));
        EXPECT_TRUE(thread) << GetLastError();
        if (thread) threads.push_back(std::move(thread));
    }
    SetEvent(go.get());
    for (auto& thread : threads) EXPECT_EQ(WaitForSingleObject(thread.get(), 60000), WAIT_OBJECT_0);
}

TEST(ProcessProvider, ThreadsAskingAtOnceGetOneContextMadeOnce) {
    // Several rounds, each from no context at all, so that the threads meet
    // while the first acquisition is still under way.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ReleaseProcessProvider();
        HCRYPTPROV seen[8] = {};
        RunTogether(8, [&](int index) { seen[index] = ProcessProvider(); });
        ASSERT_NE(seen[0], 0u);
        for (HCRYPTPROV provider : seen) EXPECT_EQ(provider, seen[0]);
        EXPECT_EQ(ProcessProvider(), seen[0]) << "kept for the next call";
    }
}

TEST(ProcessProvider, ManyCallsFromSeveralThreadsGiveTheKnownAnswers) {
    // Known answers from tests/cipher/reference_cipher.py (hashlib MD5, plain RC4).
    const std::string rawOfX = FromHex("52314332343354344f3552364d3745381d3de430e2ab551d40cd573bfbfdc96c41");
    const std::string storedSecret = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDDONLPHABHDDEOMBKGPGIGLDOONEILMIEPLGMECFKNJHM";
    ReleaseProcessProvider();
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    RunTogether(6, [&](int index) {
        for (int call = 0; call < 200; ++call) {
            switch ((index + call) % 4) {
            case 0: {
                auto raw = EncryptText("", "x");
                if (!raw || raw->view() != rawOfX) ++wrong;
                break;
            }
            case 1: {
                auto plain = DecryptText("", rawOfX.c_str());
                if (!plain || plain->view() != "x") ++wrong;
                break;
            }
            case 2:
                if (LetterPairsToText(storedSecret, "KESTROVA") != "secret") ++wrong;
                break;
            case 3:
                if (EncryptToStoredForm("KESTROVA", "secret") != storedSecret) ++wrong;
                break;
            }
            ++done;
        }
    });
    EXPECT_EQ(done, 6 * 200);
    EXPECT_EQ(wrong, 0);
}

TEST(ProcessProvider, AReleasedContextIsMadeAgainOnTheNextCall) {
    ASSERT_NE(ProcessProvider(), 0u);
    ReleaseProcessProvider();
    ReleaseProcessProvider();  // with none held: nothing to do
    EXPECT_EQ(LetterPairsToText("CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDDONLPHABHDDEOMBKGPGIGLDOONEILMIEPLGMECFKNJHM", "KESTROVA"),
              "secret");
    EXPECT_NE(ProcessProvider(), 0u);
}

}  // namespace
