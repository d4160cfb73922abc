// The one provider context of the process, as both deliverables' operations
// share it: made once however many threads ask at once, giving the known
// answers from any thread, and made again after a release.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "component_cipher.h"
#include "harness.h"
#include "process_provider.h"
#include "setup_cipher.h"
#include "stored_form.h"

namespace {

TEST(ProcessProvider, ThreadsAskingAtOnceGetOneContextMadeOnce) {
    // Several rounds, each from no context at all, so that the threads meet
    // while the first acquisition is still under way.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ReleaseProcessProvider();
        HCRYPTPROV seen[8] = {};
        harness::RunTogether(8, [&](int index) { seen[index] = ProcessProvider(); });
        ASSERT_NE(seen[0], 0u);
        for (HCRYPTPROV provider : seen) EXPECT_EQ(provider, seen[0]);
        EXPECT_EQ(ProcessProvider(), seen[0]) << "kept for the next call";
    }
}

TEST(ProcessProvider, ManyCallsFromSeveralThreadsGiveTheKnownAnswers) {
    // Known answers from tests/cipher/reference_cipher.py (hashlib MD5, plain RC4).
    const std::string rawOfX = harness::BytesFromHex("52314332343354344f3552364d3745381d3de430e2ab551d40cd573bfbfdc96c41");
    const std::string storedSecret = "CFBDDECDEDDDEFEDPEFDCFGDNEHDFEIDDONLPHABHDDEOMBKGPGIGLDOONEILMIEPLGMECFKNJHM";
    ReleaseProcessProvider();
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    harness::RunTogether(6, [&](int index) {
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

// The component's module and objects are the context's users: it stays while
// one is there and goes with the last, also when users come and go on several
// threads at once, each working on the context while it is there.
TEST(ProcessProvider, TheLastUserToGoReleasesTheContext) {
    const std::string rawOfX = harness::BytesFromHex("52314332343354344f3552364d3745381d3de430e2ab551d40cd573bfbfdc96c41");
    ReleaseProcessProvider();
    ASSERT_EQ(GetModuleHandleA("rsaenh.dll"), nullptr) << "something else in the process holds a provider context";
    AddProcessProviderUser();
    AddProcessProviderUser();
    const HCRYPTPROV first = ProcessProvider();
    ASSERT_NE(first, 0u);
    RemoveProcessProviderUser();
    EXPECT_EQ(ProcessProvider(), first) << "kept for the user still there";
    EXPECT_NE(GetModuleHandleA("rsaenh.dll"), nullptr);
    RemoveProcessProviderUser();
    EXPECT_EQ(GetModuleHandleA("rsaenh.dll"), nullptr) << "the last user went and the context stayed";

    std::atomic<int> wrong{0};
    harness::RunTogether(4, [&](int) {
        for (int round = 0; round < 50; ++round) {
            AddProcessProviderUser();
            auto raw = EncryptText("", "x");
            if (!raw || raw->view() != rawOfX) ++wrong;
            RemoveProcessProviderUser();
        }
    });
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(GetModuleHandleA("rsaenh.dll"), nullptr) << "the last user went and the context stayed";
    EXPECT_EQ(EncryptText("", "x")->view(), rawOfX) << "made again for the next call";
}

}  // namespace
