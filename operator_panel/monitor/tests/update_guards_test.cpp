// The guards of the monitor's updates: a packet that arrives while an update
// (or a box it shows) runs waits, the latest only; a failed fetch is retried
// at the next packet and told once until one succeeds.
#include "operator_panel/monitor/latest_only_gate.h"
#include "operator_panel/monitor/stamp_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

TEST(LatestOnlyGate, PacketsArrivingDuringAnUpdateWaitAndOnlyTheLatestRuns) {
    CLatestOnlyGate<int> gate;
    std::vector<int> handled;
    int depth = 0, deepest = 0;
    std::function<void(int)> handle = [&](int packet) {
        ++depth;
        deepest = std::max(deepest, depth);
        handled.push_back(packet);
        if (packet == 1) {
            // A box's message loop delivers two more packets.
            gate.Run(2, handle);
            gate.Run(3, handle);
            EXPECT_EQ(handled, std::vector<int>{1}) << "nothing runs inside the update";
        }
        if (packet == 3)
            gate.Run(4, handle);
        --depth;
    };
    gate.Run(1, handle);
    EXPECT_EQ(handled, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(deepest, 1);
    gate.Run(5, handle);
    EXPECT_EQ(handled.back(), 5) << "the gate opens again";
}

TEST(StampFollower, AFailedFetchKeepsTheOldStampAndIsToldOnce) {
    CStampFollower stamp(-1);
    EXPECT_TRUE(stamp.IsDue(0)) << "the first packet always fetches";
    EXPECT_TRUE(stamp.FailedTellOnce());
    EXPECT_TRUE(stamp.IsDue(0)) << "retried at the next packet";
    EXPECT_FALSE(stamp.FailedTellOnce());
    EXPECT_FALSE(stamp.FailedTellOnce());
    stamp.Succeeded(0);
    EXPECT_FALSE(stamp.IsDue(0));
    EXPECT_TRUE(stamp.IsDue(7));
    EXPECT_TRUE(stamp.FailedTellOnce()) << "a new failure after a success is told again";
}

} // namespace
