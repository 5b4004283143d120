// The syringe pump valve module driver against the simulated module: valve
// mask read-modify-write, drive moves and the busy wait.
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

// Checks valve switching, drive moves and the busy state of the simulated module. Valve changes
// read the mask register, alter the requested bits and write it back. A position call starts a
// move without waiting for its end, so a caller waits for idle before relying on the position. A
// bus failure must stay distinct from both busy and idle.
constexpr int kModule = 0x08;
constexpr int kMask = 17;

class SyringeValveTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        CSyringePumpValveModule::SetLocalModbus(&Bus());
    }
    void TearDown() override {
        CSyringePumpValveModule::Release();
        CSyringePumpValveModule::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    static CSyringePumpValveModule& Module() { return *CSyringePumpValveModule::GetInstance(); }

    std::vector<Request> MaskWrites() const {
        std::vector<Request> writes;
        for (const Request& request : Requests()) {
            if (request.slave == kModule && request.function == kWrite && request.reg == kMask) {
                writes.push_back(request);
            }
        }
        return writes;
    }
};

TEST_F(SyringeValveTest, ValveMaskChangesOnlyTheRequestedBits) {
    struct Case {
        WORD before;
        int sample, waste, third, fourth;
        int written; // -1: nothing written
    };
    // Sample is bit 0x02, waste 0x04, and the last two together are 0x18. So 0x21 becomes 0x23,
    // and switching all four off turns 0xFF into 0xE1, where the other bits survive. -1 leaves a
    // valve alone.
    const Case cases[] = {
        {0x21, 1, -1, -1, -1, 0x23}, {0x06, -1, 0, -1, -1, 0x02}, {0x06, -1, -1, -1, -1, -1},
        {0x81, 1, 1, 1, 1, 0x9F},    {0xFF, 0, 0, 0, 0, 0xE1},
    };
    for (const Case& c : cases) {
        m_sim->SetRegister(kModule, kMask, c.before);
        m_sim->ClearTranscript();
        CString error;
        ASSERT_EQ(0, Module().SetValveMask(error, c.sample, c.waste, c.third, c.fourth)) << c.before;
        const std::vector<Request> writes = MaskWrites();
        if (c.written < 0) {
            EXPECT_TRUE(writes.empty()) << c.before;
        } else {
            ASSERT_EQ(1u, writes.size()) << c.before;
            EXPECT_EQ(c.written, writes[0].value) << c.before;
        }
    }
}

TEST_F(SyringeValveTest, AnUnreadableMaskIsNotWritten) {
    m_sim->SetRegister(kModule, kMask, 0x40);
    m_sim->Silence(kModule);
    m_sim->ClearTranscript();
    CString error;
    // Without the read the bits outside the request are unknown, so no write may follow.
    EXPECT_EQ(-1, Module().SetValveMask(error, 1, -1, -1, -1));
    EXPECT_EQ(CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8(), error.ToUtf8());
    EXPECT_TRUE(MaskWrites().empty());
    EXPECT_EQ(0x40, m_sim->GetRegister(kModule, kMask));
}

TEST_F(SyringeValveTest, TheModuleIsBusyWhileItsDriveMoves) {
    CString error;
    ASSERT_EQ(0, Module().SetSyringePumpPosition(30000, error));
    EXPECT_EQ(1, Module().IsSyringePumpBusy(error));
    ASSERT_EQ(0, Module().WaitTillSyringePumpIdle(60000, error));
    WORD position = 0;
    ASSERT_EQ(0, Module().GetSyringePumpPosition(position, error));
    EXPECT_EQ(30000, position);
    ASSERT_EQ(0, Module().SetSyringeHome(error));
    // A limit of 0 is accepted too, and the drive is home afterwards.
    ASSERT_EQ(0, Module().WaitTillSyringePumpIdle(0, error));
    ASSERT_EQ(0, Module().GetSyringePumpPosition(position, error));
    EXPECT_EQ(0, position);
}

TEST_F(SyringeValveTest, ASilentModuleIsNeverTakenForIdle) {
    m_sim->Silence(kModule);
    CString error;
    // The result has three values: code that tests just for 1 would take the -1 of a silent module
    // for idle. The text holds the bus error first, then text 1795.
    EXPECT_EQ(-1, Module().IsSyringePumpBusy(error));
    EXPECT_EQ(CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8() + Text(1795), error.ToUtf8());
    EXPECT_EQ(-1, Module().WaitTillSyringePumpIdle(3000, error));
}

} // namespace
} // namespace engine_test
