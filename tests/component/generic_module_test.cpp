// The generic module and factory of our XPCOM layer over records with every
// procedure filled in, which the component's own records leave empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "component_host.h"
#include "generic_module.h"
#include "xpcom_stand_in.h"

using namespace host;

namespace {

constexpr nsCID kFirstCID = {0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr nsCID kSecondCID = {0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}};
constexpr nsCID kUnbuiltCID = {0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 3}};

// The procedures below append here in the order they run, and the tests compare the whole list. A
// module destructor run from TearDown comes too late for a test to see.
std::vector<std::string> g_calls;
nsresult g_moduleConstructorResult = NS_OK;
nsresult g_registerResult = NS_OK;

// Makes no object: the distinct status shows that the factory hands the constructor's answer on,
// and the log entry tells whether an outer object arrived.
nsresult NS_STDCALL Construct(nsISupports* outer, const nsIID&, void** result) {
    g_calls.push_back(outer ? "construct aggregated" : "construct");
    *result = nullptr;
    return NS_ERROR_NOT_IMPLEMENTED;
}
nsresult NS_STDCALL RegisterProc(nsIComponentManager*, nsIFile*, const char*, const char*,
                                 const nsModuleComponentInfo* info) {
    g_calls.push_back(std::string("register ") + info->description);
    return g_registerResult;
}
nsresult NS_STDCALL UnregisterProc(nsIComponentManager*, nsIFile*, const char*, const nsModuleComponentInfo* info) {
    g_calls.push_back(std::string("unregister ") + info->description);
    return NS_ERROR_FAILURE;  // ignored: unregistration goes on
}
void NS_STDCALL FactoryDestructor() { g_calls.push_back("factory destructor"); }
nsresult NS_STDCALL ModuleConstructor(nsIModule*) {
    g_calls.push_back("module constructor");
    return g_moduleConstructorResult;
}
void NS_STDCALL ModuleDestructor(nsIModule*) { g_calls.push_back("module destructor"); }

// The record without a constructor stands in the middle, so a loop that ended there instead of
// skipping it would lose "second".
const nsModuleComponentInfo kComponents[] = {
    {"first", kFirstCID, "@test/first;1", Construct, RegisterProc, UnregisterProc, FactoryDestructor, nullptr,
     nullptr, nullptr, 0},
    {"unbuilt", kUnbuiltCID, "@test/unbuilt;1", nullptr, RegisterProc, UnregisterProc, nullptr, nullptr, nullptr,
     nullptr, 0},
    {"second", kSecondCID, "@test/second;1", Construct, RegisterProc, UnregisterProc, nullptr, nullptr, nullptr,
     nullptr, 0},
};
// The 3 must match the number of records in kComponents.
const nsModuleInfo kModuleInfo = {NS_MODULEINFO_VERSION, "TestModule", kComponents, 3, ModuleConstructor,
                                  ModuleDestructor};

class GenericModule : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_moduleConstructorResult = NS_OK;
        g_registerResult = NS_OK;
        nsIModule* made = nullptr;
        // If this fails, module_ stays null and TearDown skips the release.
        ASSERT_EQ(NS_NewGenericModule2(&kModuleInfo, &made), NS_OK);
        module_ = made;
    }
    // The module goes first, because its own block would otherwise count as live. A result of 0
    // shows that the fixture held the last reference, and a manager count of 1 that the module
    // kept none of the host.
    void TearDown() override {
        if (module_) {
            EXPECT_EQ(ReleaseSlot(module_), 0u);
        }
        EXPECT_EQ(StandInLiveBlocks(), 0);
        EXPECT_EQ(manager_.count, 1u);
    }
    nsresult Register() {
        // The slot call passes &manager_ without converting it to an interface pointer. That works
        // because nsIComponentManager is the first base of ComponentManager and so shares its
        // address; reordering the bases would break it.
        return CallSlot(module_, kRegisterSelf, &manager_, &file_, "rel:test.dll", "application/x-mozilla-native");
    }

    ComponentManager manager_;
    StubFile file_;
    void* module_ = nullptr;
};

// Of three records two are registered: "unbuilt" is left out, and its register procedure is not
// called either.
TEST_F(GenericModule, RegistersEveryBuildableComponentThenItsProcedure) {
    ASSERT_EQ(Register(), NS_OK);
    ASSERT_EQ(manager_.registered.size(), 2u);
    EXPECT_EQ(manager_.registered[0].cid, kFirstCID);
    EXPECT_EQ(manager_.registered[0].contractID, "@test/first;1");
    EXPECT_EQ(manager_.registered[1].cid, kSecondCID);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"module constructor", "register first", "register second"}));
}

TEST_F(GenericModule, StopsAtTheFirstFailure) {
    g_registerResult = NS_ERROR_ILLEGAL_VALUE;
    EXPECT_EQ(Register(), NS_ERROR_ILLEGAL_VALUE);
    // One entry, although the procedure of "first" failed, shows that the host's registrar is
    // called before the procedure. "second" is never reached.
    EXPECT_EQ(manager_.registered.size(), 1u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"module constructor", "register first"}));
}

TEST_F(GenericModule, AFailingModuleConstructorStopsRegistrationAndRunsAgainLater) {
    g_moduleConstructorResult = NS_ERROR_OUT_OF_MEMORY;
    EXPECT_EQ(Register(), NS_ERROR_OUT_OF_MEMORY);
    EXPECT_TRUE(manager_.registered.empty());
    // A failed constructor must not leave the module marked as initialised, so the second attempt
    // runs it again, which gives the count of 2 below.
    g_moduleConstructorResult = NS_OK;
    EXPECT_EQ(Register(), NS_OK);
    EXPECT_EQ(manager_.registered.size(), 2u);
    // Released here rather than in TearDown so that the destructor's log entry can be checked.
    // Clearing module_ then keeps TearDown from releasing it a second time.
    ReleaseSlot(module_);
    module_ = nullptr;
    EXPECT_EQ(g_calls.back(), "module destructor");
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "module constructor"), 2);
}

// Unlike registration, this covers "unbuilt" as well, so three entries are expected. The result is
// NS_OK although each procedure returns a failure, and the log shows that the module constructor
// is not run for it.
TEST_F(GenericModule, UnregistersEveryComponent) {
    EXPECT_EQ(CallSlot(module_, kUnregisterSelf, &manager_, &file_, "rel:test.dll"), NS_OK);
    ASSERT_EQ(manager_.unregistered.size(), 3u);
    EXPECT_EQ(manager_.unregistered[1].cid, kUnbuiltCID);
    EXPECT_EQ(manager_.unregistered[2].file, &file_);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"unregister first", "unregister unbuilt", "unregister second"}));
}

TEST_F(GenericModule, FactoryCallsTheConstructorAndItsDestructorOnce) {
    void* factory = nullptr;
    ASSERT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kFirstCID, &nsIFactory::kIID, &factory), NS_OK);
    // Starts out non-null, so that the null checked afterwards must have been written by the call.
    void* object = &manager_;
    // file_ merely serves as a non-null outer object; Construct tests the pointer and does not use
    // it.
    EXPECT_EQ(CallSlot(factory, kCreateInstance, static_cast<void*>(&file_), &kFirstCID, &object),
              NS_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(object, nullptr);
    // The last release runs the factory destructor, which is why the log is compared only after
    // it.
    EXPECT_EQ(ReleaseSlot(factory), 0u);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"module constructor", "construct aggregated", "factory destructor"}));
    void* none = &manager_;
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kUnbuiltCID, &nsIFactory::kIID, &none), NS_OK)
        << "a record without constructor still has a factory";
    object = &manager_;
    // The missing constructor shows up only here, when an object is asked for, and not when the
    // factory is fetched.
    EXPECT_EQ(CallSlot(none, kCreateInstance, static_cast<void*>(nullptr), &kUnbuiltCID, &object),
              NS_ERROR_FACTORY_NOT_REGISTERED);
    // Without this the factory's block would still be live in TearDown's check.
    ReleaseSlot(none);
}

TEST_F(GenericModule, NoMemoryForTheModule) {
    // Armed after SetUp has made its module, so the failure meets the allocation of this second
    // one. The pointer value 1 is only a non-null marker and is never followed.
    StandInFailNextAllocation();
    nsIModule* made = reinterpret_cast<nsIModule*>(1);
    EXPECT_EQ(NS_NewGenericModule2(&kModuleInfo, &made), NS_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(made, nullptr);
}

TEST_F(GenericModule, NoMemoryForTheFactory) {
    StandInFailNextAllocation();
    void* factory = &manager_;
    EXPECT_EQ(CallSlot(module_, kGetClassObject, &manager_, &kFirstCID, &nsIFactory::kIID, &factory),
              NS_ERROR_OUT_OF_MEMORY);
    // The pointer held &manager_ before the call, so a failing call has to clear it.
    EXPECT_EQ(factory, nullptr);
}

constexpr int kRounds = 20000;

// Each AddRef is paired with a Release while the fixture keeps its own reference, so with four
// threads a correct count stays between 1 and 5 and the module is not destroyed midway.
DWORD WINAPI ChurnReferences(void* module) {
    for (int round = 0; round < kRounds; ++round) {
        AddRefSlot(module);
        ReleaseSlot(module);
    }
    return 0;
}

TEST_F(GenericModule, CountsAreAtomicAcrossThreads) {
    constexpr int kThreads = 4;
    std::vector<HANDLE> threads;
    for (int i = 0; i < kThreads; ++i) threads.push_back(CreateThread(nullptr, 0, ChurnReferences, module_, 0, nullptr));
    WaitForMultipleObjects(kThreads, threads.data(), TRUE, 60000);
    for (HANDLE thread : threads) CloseHandle(thread);
    // After 4 * 20000 balanced pairs only the fixture's reference is left, so one more makes 2. A
    // lost update in either direction would shift this number.
    EXPECT_EQ(AddRefSlot(module_), 2u);
    EXPECT_EQ(ReleaseSlot(module_), 1u);
}

}  // namespace
