// Drains on their own threads: the drained events and their waiters, a
// failed drain, refused chambers, and the drain left open that closes
// itself.
#include <gtest/gtest.h>

#include <thread>

#include "analyzer_engine/tests/macros_drain_test_support.h"

namespace {

using engine_test::DrainTest;
using engine_test::Lines;
using engine_test::Text;
using engine_test::Traces;
using HR = CTOCHardwareResource;

// A drain in these tests ends within this much platform time.
constexpr DWORD kDrainBoundMs = 30000;

TEST_F(DrainTest, SignalBeforeTheWaitIsKeptForOneWaiter) {
    UseDrain();
    ASSERT_EQ(0, HR::ScheduleChamberDrain(1, false, 0, false, true));
    ASSERT_TRUE(WaitForValveRows(6, kDrainBoundMs));
    // Waits that do not wait (time-out 0) until one finds the signal the
    // thread left: it was kept for a waiter that came after the drain.
    const DWORD start = platform::Clock::GetTickCount();
    int drained = HR::WaitTillChamberDrained(1, 0);
    while (drained != 0 && platform::Clock::GetTickCount() - start < kDrainBoundMs) {
        platform::Clock::Sleep(100);
        drained = HR::WaitTillChamberDrained(1, 0);
    }
    EXPECT_EQ(0, drained);
    EXPECT_EQ(-1, HR::WaitTillChamberDrained(1, 0));
}

TEST_F(DrainTest, OneDrainReleasesOneOfTwoWaiters) {
    UseDrain();
    ASSERT_EQ(0, HR::ScheduleChamberDrain(2, false, 0, false, true));
    int first = 1;
    int second = 1;
    std::thread one([&] { first = HR::WaitTillChamberDrained(2, kDrainBoundMs); });
    std::thread two([&] { second = HR::WaitTillChamberDrained(2, kDrainBoundMs); });
    one.join();
    two.join();
    EXPECT_EQ(-1, first + second);
    EXPECT_EQ(-1, std::min(first, second));
}

TEST_F(DrainTest, BothChambersDrainReleasesChamberOneOnly) {
    UseDrain();
    ASSERT_EQ(0, HR::ScheduleChamberDrain(3, false, 0, false, true));
    EXPECT_EQ(-1, HR::WaitTillChamberDrained(2, kDrainBoundMs / 2));
    EXPECT_EQ(0, HR::WaitTillChamberDrained(3, kDrainBoundMs));
    EXPECT_EQ(6U, Lines(Valves()).size());
}

TEST_F(DrainTest, WaiterLearnsThatTheDrainFailed) {
    UseDrain();
    m_sim->ReplyException(kMainBoard, 4);
    ASSERT_EQ(0, HR::ScheduleChamberDrain(1, false, 0, false, true));
    EXPECT_EQ(-4, HR::WaitTillChamberDrained(1, kDrainBoundMs));
    m_sim->ClearFaults();
    // The next drain of the chamber that succeeds is reported as such.
    ASSERT_EQ(0, HR::ScheduleChamberDrain(1, false, 0, false, true));
    EXPECT_EQ(0, HR::WaitTillChamberDrained(1, kDrainBoundMs));
}

TEST_F(DrainTest, ChambersOutsideOneToThreeStartNothing) {
    UseDrain();
    EXPECT_EQ(-1, HR::ScheduleChamberDrain(0, false, 0, false, true));
    EXPECT_EQ(0, HR::ScheduleChamberDrain(4, false, 0, false, true));
    EXPECT_EQ(0, HR::WaitTillChamberDrained(4, kDrainBoundMs));
    EXPECT_EQ(-1, HR::WaitTillChamberDrained(0, kDrainBoundMs));
    platform::Clock::Sleep(7000);
    EXPECT_TRUE(m_sim->Timeline().empty());
}

TEST_F(DrainTest, DrainLeftOpenClosesItselfAfterItsTimeUnlessStopped) {
    UseDrain();
    ASSERT_EQ(0, HR::ScheduleChamberDrain(1, false, 0, true, false));
    ASSERT_TRUE(WaitForValveRows(4, kDrainBoundMs));
    // Closed with the idle states of chamber 1 in wet chemistry, 30 s after
    // the drain time.
    ASSERT_TRUE(WaitForValveRows(6, kDrainSeconds * 1000 + 30000 + kDrainBoundMs));
    EXPECT_EQ("bank A   C1_Flow\nbank B   C1_Carrier\n", Lines(Valves())[4] + "\n" + Lines(Valves())[5] + "\n");
    EXPECT_GE(TimeOfEntry(sim::TimelineDevice::ValveBankA, 2) - TimeOfEntry(sim::TimelineDevice::ValveBankB, 1),
              kDrainSeconds * 1000 + 30000);

    AllValvesOff();
    ASSERT_EQ(0, HR::ScheduleChamberDrain(2, false, 0, true, false));
    ASSERT_TRUE(WaitForValveRows(4, kDrainBoundMs));
    // The stop waits for the drain's self-closing to be armed, then disarms it.
    EXPECT_EQ(0, HR::StopChamberDrain(2));
    platform::Clock::Sleep(kDrainSeconds * 1000 + 32000);
    EXPECT_EQ(6U, Lines(Valves()).size());
}

} // namespace
