// The syringe command builder: step texts, framing, time estimates and the
// valve rotation table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/tests/engine_test_support.h"

namespace {

using engine_test::EngineTest;

// The builder keeps the command being assembled in static storage. It is cleared before and after
// each test, or steps of one test would lead the next one's text and add to its estimate.
class SyringeCommandTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CSyringeCommand::ClearCommand();
    }
    void TearDown() override {
        CSyringeCommand::ClearCommand();
        EngineTest::TearDown();
    }
};

TEST_F(SyringeCommandTest, RotateSpeedAbsoluteDelayGivesTextAndEstimate) {
    // From port 5 to 7 the table gives clockwise, so the text is "o7" without a minus sign. Each
    // append adds its text and its time; GetCommand only puts "/1" in front and the ending behind.
    CSyringeCommand::AppendCommand(CSyringeCommand::kRotate, 7, CSyringeCommand::GetRotationDirection(5, 7));
    // The speed is given in percent and sent times 100: 50 becomes V5000. It applies to the
    // plunger moves appended after it.
    CSyringeCommand::AppendCommand(CSyringeCommand::kSpeed, 50, 0);
    CSyringeCommand::AppendCommand(CSyringeCommand::kAbsolute, 0, 0);
    CSyringeCommand::AppendCommand(CSyringeCommand::kDelay, 1000, 0);
    EXPECT_EQ("/1o7V5000A0M1000R\r", CSyringeCommand::GetCommand(1).ToUtf8());
    // Valve 10000, a full stroke at half speed 10000 plus the 15000 margin, pause 1000.
    EXPECT_EQ(36000u, CSyringeCommand::GetApproximateSyringeExecutionTime());
}

TEST_F(SyringeCommandTest, StepsAndEstimates) {
    struct Case {
        const char* name;
        int operation;
        UINT value;
        int rotation;
        // Only 1 adds the "R"; with 0 or 2 the text ends in the bare CR.
        int execute;
        const char* text;
        // A move takes steps / 48000 of the full stroke time, so at V 1 dispensing 480 steps gives
        // 500000 ms. The margin is added for plunger moves only: a rotation counts a plain 10000.
        // An absolute move counts as a full stroke because its starting point is not known to the
        // builder.
        DWORD estimate;
    };
    // No speed step: V counts as 1 (a full stroke is 50000000 ms); 15000 ms margin.
    const Case cases[] = {
        {"skipped rotation", CSyringeCommand::kRotate, 3, CSyringeCommand::kSkip, 1, "/1R\r", 0},
        {"counterclockwise", CSyringeCommand::kRotate, 3, CSyringeCommand::kCounterclockwise, 0, "/1o-3\r",
         10000},
        {"absolute half way counts a full stroke", CSyringeCommand::kAbsolute, 24000, 0, 1, "/1A24000R\r",
         50000000 + 15000},
        {"aspirate at V 1", CSyringeCommand::kAspirate, 48000, 0, 1, "/1P48000R\r", 50000000 + 15000},
        {"dispense", CSyringeCommand::kDispense, 480, 0, 2, "/1D480\r", 500000 + 15000},
        {"backlash", CSyringeCommand::kBacklash, 48, 0, 1, "/1K48R\r", 50000 + 15000},
        {"unknown operation", 4, 100, 0, 1, "/1R\r", 0},
        {"estimate saturates", CSyringeCommand::kAspirate, std::numeric_limits<UINT>::max(), 0, 0,
         "/1P2147483647\r", std::numeric_limits<DWORD>::max()},
        {"speed beyond an int appends nothing", CSyringeCommand::kSpeed, 30000000, 0, 1, "/1R\r", 0},
    };
    // The last two cases are about range. The largest UINT is cut to 2147483647 in the text and
    // its time to the largest DWORD; a speed of 30000000 times 100 would exceed an int, so the
    // step is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSyringeCommand::ClearCommand();
        CSyringeCommand::AppendCommand(c.operation, c.value, c.rotation);
        EXPECT_EQ(c.text, CSyringeCommand::GetCommand(c.execute).ToUtf8());
        EXPECT_EQ(c.estimate, CSyringeCommand::GetApproximateSyringeExecutionTime());
    }
}

TEST_F(SyringeCommandTest, MarginComesFromTheSettings) {
    // The value is added as milliseconds: a full stroke at 100 percent takes 5000, and the
    // estimate becomes 7000.
    Settings().SyringeAspDispCompensationTimeInSec = 2000;
    CSyringeCommand::AppendCommand(CSyringeCommand::kSpeed, 100, 0);
    CSyringeCommand::AppendCommand(CSyringeCommand::kDispense, 48000, 0);
    EXPECT_EQ(5000u + 2000u, CSyringeCommand::GetApproximateSyringeExecutionTime());
    // 24000 steps at 50 percent of 5000 ms per 48000 steps, plus the margin.
    CSyringeCommand::AppendCommand(CSyringeCommand::kSpeed, 50, 0);
    // The latest speed step counts. At the earlier 100 percent the result would be 2500 + 2000 =
    // 4500.
    EXPECT_EQ(5000u + 2000u, CSyringeCommand::GetMoveTime(24000, 100));
}

TEST_F(SyringeCommandTest, RotationTable) {
    // Rows: current port 1..8; characters: target 1..8 ('c' CW 0, 'a' CCW 1, '-' skip 2).
    const std::array<std::string, 8> rows = {
        "-ccccaaa", "a-ccaaaa", "ac-caaaa", "aaa-accc", "ccca-ccc", "cccaa-cc", "cccaaa-c", "cccaaaa-",
    };
    // All 64 pairs are compared with the literal table, as the direction does not follow from the
    // port numbers alone: 3 to 4 is clockwise, 4 to 5 counterclockwise.
    for (int current = 1; current <= 8; ++current) {
        for (int target = 1; target <= 8; ++target) {
            const char kind =
                rows[static_cast<std::size_t>(current - 1)][static_cast<std::size_t>(target - 1)];
            const int expected = kind == 'c' ? 0 : kind == 'a' ? 1 : 2;
            EXPECT_EQ(expected, CSyringeCommand::GetRotationDirection(current, target))
                << current << " to " << target;
        }
    }
    // Ports outside 1 to 8 are accepted: equal ones are skipped like any others, and unequal ones
    // give clockwise.
    EXPECT_EQ(2, CSyringeCommand::GetRotationDirection(0, 0));
    EXPECT_EQ(0, CSyringeCommand::GetRotationDirection(0, 4));
    EXPECT_EQ(0, CSyringeCommand::GetRotationDirection(4, 9));
    EXPECT_EQ(2, CSyringeCommand::GetRotationDirection(9, 9));
}

TEST_F(SyringeCommandTest, FixedQueryTexts) {
    CString text;
    EXPECT_EQ("/1\r", CSyringeCommand::GetStatusQueryCommand(text).ToUtf8());
    EXPECT_EQ("/1?\r", CSyringeCommand::GetPlungerPositionQueryCommand(text).ToUtf8());
    EXPECT_EQ("/1?8\r", CSyringeCommand::GetValvePortQueryCommand(text).ToUtf8());
    EXPECT_EQ("/1&\r", CSyringeCommand::GetFirmwareVersionQueryCommand(text).ToUtf8());
    EXPECT_EQ("/1Y4R\r", CSyringeCommand::GetResetCommand(text).ToUtf8());
    EXPECT_EQ("/1TR\r", CSyringeCommand::GetTerminateCommand(text).ToUtf8());
    // The text comes back both as the result and in the argument, which each call overwrites.
    EXPECT_EQ("/1TR\r", text.ToUtf8());
}

} // namespace
