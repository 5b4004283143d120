/*
 * Checks the contract of reference-counted component objects, their class factory, task memory and
 * per-thread initialisation. The object tests put a module on the stack, create Counter objects in
 * it directly or through a factory, and follow them by the counts Release returns, by liveCounters
 * and by CanUnloadNow. liveCounters is shared by these tests, so each one has to release what it
 * created before the next starts. Initialisation is counted per thread, so the last test pairs
 * each successful call with an uninitialisation.
 */
#include "platform/com/apartment.h"
#include "platform/com/com_object.h"
#include "platform/com/task_memory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct ICounter : IUnknown {
    virtual int Count() = 0;

protected:
    // Protected and not virtual, so a counter cannot be deleted through the interface; Release has
    // to end it.
    ~ICounter() = default;
};

constexpr IID IID_ICounter = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// A plain int is enough: the threads below never drop the last reference, so construction and
// destruction both happen on the test's own thread.
int liveCounters = 0;

class Counter final : public platform::ComObject<ICounter, IID_ICounter> {
public:
    explicit Counter(platform::ComModule& module) : ComObject(module) { ++liveCounters; }
    ~Counter() override { --liveCounters; }
    int Count() override { return 7; }
};

TEST(ComObjectTest, InterfacesAreHandedOutWithAReferenceOthersRefusedWithNull) {
    platform::ComModule module;
    auto* counter = new Counter(module);
    // Starts non-null, so the null check below proves that the refused query wrote the pointer.
    void* object = &module;
    EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(counter->QueryInterface(IID_ICounter, nullptr), E_POINTER);

    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(counter));
    // The query added a second reference to the one from creation: this Release goes from 2 to 1,
    // the next from 1 to 0 and destroys the object.
    EXPECT_EQ(counter->Release(), 1u);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_EQ(liveCounters, 0);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(ComObjectTest, ReferencesCountedFromManyThreadsEndTheObjectOnce) {
    platform::ComModule module;
    auto* counter = new Counter(module);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([counter] {
            for (int i = 0; i < 10000; ++i) {
                // The creator's reference is held throughout, so these 40000 balanced pairs never
                // reach zero; a lost update would show in the final Release or in liveCounters.
                counter->AddRef();
                counter->Release();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(liveCounters, 1);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_EQ(liveCounters, 0);
}

TEST(ComObjectTest, FactoryCreatesObjectsTheCallerOwnsAlone) {
    platform::ComModule module;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        platform::GetClassFactory<Counter>(module, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    void* refused = &module;
    EXPECT_EQ(platform::GetClassFactory<Counter>(module, IID_ICounter, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);

    ICounter* counter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(counter->Count(), 7);
    void* aggregated = &module;
    // A non-null outer object asks for aggregation, which the factory refuses whatever the
    // interface.
    EXPECT_EQ(factory->CreateInstance(counter, IID_ICounter, &aggregated), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &aggregated), E_NOINTERFACE);
    EXPECT_EQ(aggregated, nullptr);
    EXPECT_EQ(liveCounters, 1) << "a refused creation leaves no object behind";
    EXPECT_EQ(counter->Release(), 0u);
    // The module may be unloaded only after both the counter and the factory are gone.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(TaskMemoryTest, EmptyBlockIsStillABlock) {
    void* block = CoTaskMemAlloc(0);
    EXPECT_NE(block, nullptr);
    CoTaskMemFree(block);
    CoTaskMemFree(nullptr);
}

TEST(ApartmentTest, FirstInitialisationOfAThreadIsSOkLaterOnesSFalse) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    }).join();
    // A refused call is not counted, so only the two successful calls above need a CoUninitialize.
    // Once both are undone, the thread starts afresh and gets S_OK again.
    EXPECT_EQ(CoInitializeEx(nullptr, 0x80), E_INVALIDARG);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

} // namespace
