// The maintenance plunger move on the simulated pump and main board: the
// range, the valves a dispense needs at the port the valve stands at, the
// waste port, the speeds by port and direction, and reads that fail. A 2500
// uL syringe with its default speeds: sample drawn at 80 %, dispensed at
// 100 %, waste at 40 %, reagents and rinse water at 30 % (sent x 100).
#include <gtest/gtest.h>

#include "analyzer_engine/tests/macros_test_support.h"

namespace {

using engine_test::MacroTest;
using engine_test::Text;
using HR = CTOCHardwareResource;

class MaintenancePositionTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        UseSyringe(2500);
    }

    // The valve at `port` and the plunger at `position`, then the timeline
    // and the traces empty.
    void PumpAt(int port, UINT position) {
        HR::SyringeCommand command;
        command.Valve(port, 0).Speed(100).Empty().Aspirate(position);
        bool aborted = false;
        ASSERT_EQ(0, HR::SendAndWait(command, HR::kSendFailedStatusText, false, aborted));
        m_sim->ClearTimeline();
        engine_test::ClearTraces();
    }

    // Bank A's C1-Flow and C2-Flow, bank B's sample sparge and carrier gases.
    void Valves(int c1Flow, int c2Flow, int sparge, int c1Carrier, int c2Carrier) {
        CString text;
        ASSERT_EQ(0, Board().SetValveAStates(-1, c1Flow, -1, -1, c2Flow, -1, -1, -1, text));
        ASSERT_EQ(0, Board().SetValveBStates(sparge, c1Carrier, c2Carrier, -1, -1, -1, -1, -1, text));
        m_sim->ClearTimeline();
    }
};

TEST_F(MaintenancePositionTest, MovesAtTheSpeedOfThePortAndDirection) {
    struct Case {
        int port;
        UINT from;
        int to;
        const char* command;
    };
    const Case cases[] = {
        {1, 0, 1000, "/1V8000A1000R"},     // aspirating at the sparge port needs no valve
        {3, 0, 2000, "/1V8000A2000R"},     //
        {6, 0, 48000, "/1V3000A48000R"},   // the full stroke
        {8, 5000, 100, "/1V10000A100R"},   // reagent ports dispense at the sample speed
        {7, 9000, 0, "/1V4000A0R"},        // waste at the waste speed
        {2, 4000, 1000, "/1V10000A1000R"}, // chamber 1 with both its valves open
        {1, 4000, 3999, "/1V10000A3999R"}, // the sparger with its valve open
    };
    Valves(1, 1, 1, 1, 1);
    for (const Case& c : cases) {
        PumpAt(c.port, c.from);
        CString error;
        EXPECT_EQ(0, HR::SetMaintenanceSyringePumpPos(c.to, error)) << c.command;
        EXPECT_EQ(std::vector<std::string>{c.command}, SyringeCommands());
        EXPECT_EQ(c.to, Pump().Position()) << c.command;
        EXPECT_EQ(c.port, Pump().Port()) << c.command;
        EXPECT_EQ(1u, TracesWith("[CTOCHardwareResource::SetMaintenanceSyringePumpPos] - Ends \n").size());
    }
}

TEST_F(MaintenancePositionTest, RefusalsMoveNothing) {
    struct Case {
        const char* name;
        int port;
        UINT from;
        int to;
        int valves[5]; // C1-Flow, C2-Flow, sparge, C1 carrier, C2 carrier
        int result;
        std::string text;
    };
    const std::string range = "Invalid Syringe position specified. Valid values are from 0 to 48000.";
    const Case cases[] = {
        {"one step past the stroke", 6, 0, 48001, {1, 1, 1, 1, 1}, -1, range},
        {"negative", 6, 0, -1, {1, 1, 1, 1, 1}, -1, range},
        {"sparge valve closed", 1, 3000, 0, {1, 1, 0, 1, 1}, -3, Text(4159)},
        {"C1-Flow closed", 2, 3000, 0, {0, 1, 1, 1, 1}, -3, Text(4160)},
        {"chamber 1 carrier closed", 2, 3000, 0, {1, 1, 1, 0, 1}, -3, Text(4160)},
        {"C2-Flow closed", 3, 3000, 0, {1, 0, 1, 1, 1}, -3, Text(4161)},
        {"chamber 2 carrier closed", 3, 3000, 2999, {1, 1, 1, 1, 0}, -3, Text(4161)},
        {"drawing from waste", 7, 0, 100, {1, 1, 1, 1, 1}, -5, Text(4162)},
    };
    for (const Case& c : cases) {
        Valves(c.valves[0], c.valves[1], c.valves[2], c.valves[3], c.valves[4]);
        PumpAt(c.port, c.from);
        CString error;
        EXPECT_EQ(c.result, HR::SetMaintenanceSyringePumpPos(c.to, error)) << c.name;
        EXPECT_EQ(c.text, error.ToUtf8()) << c.name;
        EXPECT_TRUE(SyringeCommands().empty()) << c.name;
        EXPECT_EQ(c.from, static_cast<UINT>(Pump().Position())) << c.name;
        EXPECT_EQ(1u, TracesWith("[CTOCHardwareResource::SetMaintenanceSyringePumpPos] - Error. Details = " +
                                 c.text + " \n")
                          .size())
            << c.name;
        EXPECT_TRUE(TracesWith("- Ends").empty()) << c.name;
    }
    // Already at the target: nothing sent and nothing asked of the valves.
    Valves(0, 0, 0, 0, 0);
    PumpAt(2, 3000);
    CString error;
    EXPECT_EQ(0, HR::SetMaintenanceSyringePumpPos(3000, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
}

TEST_F(MaintenancePositionTest, FailedReadsRefuseAndABusyPumpIsASystemError) {
    // The valve banks cannot be read: no stale copy lets the dispense go.
    Valves(1, 1, 1, 1, 1);
    PumpAt(2, 3000);
    m_sim->Silence(kMainBoard);
    CString error;
    EXPECT_EQ(-2, HR::SetMaintenanceSyringePumpPos(0, error));
    EXPECT_EQ(Text(4158), error.ToUtf8());
    EXPECT_TRUE(SyringeCommands().empty());
    m_sim->Silence(kMainBoard, false);

    // The pump does not answer its port.
    m_sim->Silence(sim::kSyringeDevice);
    error.Empty();
    EXPECT_EQ(-2, HR::SetMaintenanceSyringePumpPos(0, error));
    EXPECT_EQ(Text(4158), error.ToUtf8());
    m_sim->Silence(sim::kSyringeDevice, false);
    EXPECT_EQ(3000, Pump().Position());

    // A pump that stays busy takes nothing: the send's failure with the
    // time-out's status text, the Ends line still written.
    sim::TextFaults busy;
    busy.busyForever = true;
    SetTextFaults(sim::kSyringeDevice, busy);
    error.Empty();
    EXPECT_GT(0, HR::SetMaintenanceSyringePumpPos(0, error));
    SetTextFaults(sim::kSyringeDevice, {});
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(Text(2774), error.ToUtf8());
    EXPECT_EQ(1u, RunLogCount(Text(2774)));
    EXPECT_EQ(1u, TracesWith("[CTOCHardwareResource::SetMaintenanceSyringePumpPos] - Ends \n").size());
}

TEST_F(MaintenancePositionTest, AnAbortSendsNothing) {
    PumpAt(6, 0);
    RunFlags::systemAbort.store(true);
    CString error;
    EXPECT_EQ(0, HR::SetMaintenanceSyringePumpPos(1000, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(TracesWith("- Ends").empty());
    EXPECT_EQ(1u, TracesWith("Generating Command").size());
}

} // namespace
