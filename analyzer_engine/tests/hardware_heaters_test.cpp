// Heater set points, limits, fans, status and temperatures of the main board
// driver against the simulated board.
#include "analyzer_engine/tests/board_test_support.h"
#include "shared_types/records/maintenance.h"

namespace engine_test {
namespace {

// One bit per heater: bit 0 switches heater 0.
constexpr int kEnableMask = 0x04;

TEST_F(BoardTest, SetpointsAreWrittenWithoutTheOffsetAndSwitchTheHeater) {
    HeatedZones().m_sOffsetTempChamber1 = 5;
    CHardware& board = Board();
    // The offset is subtracted on the way to the board and kept in the cached value: 60 is written
    // as 55 but read back from the driver as 60.
    struct Case {
        WORD setpoint;
        int result;
        WORD written;
        WORD cached;
        bool heaterOn;
    };
    // A set point not above the offset writes 0, never verifies and leaves
    // the heater off; 0 itself verifies and switches the heater on.
    const Case cases[] = {
        {60, 0, 55, 60, true},
        {5, -1, 0, 0, false},
        {0, 0, 0, 0, true},
        {150, 0, 145, 150, true},
    };
    for (const Case& c : cases) {
        // Because the heater starts in the other state, the expected one can only come from the
        // set-point call. For the refused value 5 this means that a running heater is switched
        // off.
        board.SetHeater(0, !c.heaterOn); // start from the other state
        CString text;
        EXPECT_EQ(c.result, board.SetHeaterSetpoint(0, c.setpoint, -1, text)) << c.setpoint;
        EXPECT_EQ(c.written, m_sim->GetRegister(kMainBoard, 0x10)) << c.setpoint;
        EXPECT_EQ(c.cached, board.GetHeaterSetpoint(0)) << c.setpoint;
        EXPECT_EQ(c.heaterOn, (m_sim->GetRegister(kMainBoard, kEnableMask) & 0x1) != 0) << c.setpoint;
        // The query takes 1 for the heater that is number 0 in the calls above.
        EXPECT_EQ(c.heaterOn ? 1 : 0, board.GetHeater(1)) << c.setpoint;
    }
}

// Limits are inclusive: 200 passes and 201 is refused. The same heater has different limits by
// mode, as heater 1 shows: 250 is too high in mode 1 and allowed in mode 2.
TEST_F(BoardTest, SetpointLimitsFollowTheMode) {
    CHardware& board = Board();
    struct Case {
        int mode;
        int heater;
        WORD setpoint;
        int result;
    };
    const Case cases[] = {
        {1, 0, 200, 0}, {1, 0, 201, -1}, {1, 1, 250, -1}, {2, 1, 250, 0},   {2, 1, 301, -1},
        {1, 2, 800, 0}, {1, 2, 801, -1}, {2, 4, 1000, 0}, {2, 4, 1001, -1},
    };
    for (const Case& c : cases) {
        CTOCHardwareResource::SetOxidationMode(c.mode);
        CString text;
        EXPECT_EQ(c.result, board.CheckHeaterSetpointLimit(c.heater, c.setpoint, text))
            << c.mode << " " << c.heater << " " << c.setpoint;
    }
    // The refusal names the heater as the mode calls it and writes nothing.
    CTOCHardwareResource::SetOxidationMode(2);
    // Cleared so that the empty transcript below covers the refused call alone.
    m_sim->ClearTranscript();
    CString text;
    EXPECT_EQ(-1, board.SetHeaterSetpoint(1, 301, -1, text));
    EXPECT_EQ("[E.01.0934] Set Points for heater NOx is not within permissible limits.", text.ToUtf8());
    EXPECT_EQ(0u, m_sim->TranscriptLength());
}

TEST_F(BoardTest, FanDutyIsThePercentOf120) {
    // Each percentage belongs to one volume range, and the ranges meet at 1000 and 5000: volumes
    // are in thousandths of a millilitre, so 4999 still uses the 1 to 5 ml value and 5000 the next
    // one. Volume 0 selects standby.
    CTOCCnfgHeatedZones& zones = HeatedZones();
    zones.m_wPWMPctStandby = 50;
    zones.m_wPWMPct0ToLessThan1ml = 83;
    zones.m_wPWMPct1ToLessThan5ml = 10;
    zones.m_wPWMPctForMoreThanEqualTo5ml = 100;
    CHardware& board = Board();
    struct Case {
        int heater;
        int volume;
        int reg;
        WORD duty;
    };
    // The duty is truncated: 83 % of 120 is 99.6 and is written as 99. The register is 0x40 plus
    // the heater number.
    const Case cases[] = {
        {0, 0, 0x40, 60},
        {1, 500, 0x41, 99},
        {3, 4999, 0x43, 12},
        {0, 5000, 0x40, 120},
    };
    for (const Case& c : cases) {
        CString text;
        ASSERT_EQ(0, board.SetHeaterFanPWM(c.heater, c.volume, text)) << c.volume;
        EXPECT_EQ(c.duty, m_sim->GetRegister(kMainBoard, static_cast<std::uint16_t>(c.reg))) << c.volume;
    }
    // Furnaces have no fan, -1 changes nothing, other numbers are refused.
    m_sim->ClearTranscript();
    CString text;
    EXPECT_EQ(0, board.SetHeaterFanPWM(2, 500, text));
    EXPECT_EQ(0, board.SetHeaterFanPWM(4, 500, text));
    EXPECT_EQ(0, board.SetHeaterFanPWM(0, -1, text));
    EXPECT_EQ(0u, m_sim->TranscriptLength());
    EXPECT_EQ(-1, board.SetHeaterFanPWM(5, 500, text));
    EXPECT_EQ(Text(2817), text.ToUtf8());
}

// Bit 0x80 marks the status as valid. 0x3C has all four fault bits set but lacks it, so the heater
// counts as healthy; 0x8C has it, and both of its faults are named, joined by a comma.
TEST_F(BoardTest, HeaterStatusBitsCountOnlyWhenValid) {
    CHardware& board = Board();
    struct Case {
        WORD status;
        BOOL ok;
        const char* text;
    };
    const Case cases[] = {
        {0x8C, FALSE, "Heater Over-Temperature Error, Thermocouple-Open Error"},
        {0x3C, TRUE, ""},
        {0xB0, FALSE, "No Response to New Temperature., Thermocouple A/D Error."},
        {0x80, TRUE, ""},
    };
    for (const Case& c : cases) {
        // Status registers start at 0x90, one per heater, so 0x92 belongs to heater 2.
        m_sim->SetRegister(kMainBoard, 0x92, c.status);
        BOOL ok = !c.ok;
        CString text;
        ASSERT_EQ(0, board.CheckHeaterStatus(2, ok, text)) << c.status;
        EXPECT_EQ(c.ok, ok) << c.status;
        EXPECT_EQ(c.text, text.ToUtf8()) << c.status;
    }
    // An unhealthy heater is neither written nor switched.
    m_sim->SetRegister(kMainBoard, 0x90, 0x84);
    m_sim->ClearTranscript();
    CString text;
    EXPECT_EQ(-1, board.SetHeaterSetpoint(0, 90, 0, text));
    EXPECT_TRUE(To(kWrite, 0x10).empty());
    EXPECT_TRUE(To(kWrite, kEnableMask).empty());
}

// Reading is the reverse of writing a set point: the offset subtracted there is added here. Four
// different offsets make a mix-up between heaters visible.
TEST_F(BoardTest, TemperaturesAddEachHeatersOffset) {
    CTOCCnfgHeatedZones& zones = HeatedZones();
    zones.m_sOffsetTempChamber1 = 5;
    zones.m_sOffsetTempChamber2 = 7;
    zones.m_sOffsetTempPOCReactor = 3;
    zones.m_sOffsetTempTCFurnace = 100;
    const double ambient = m_sim->Output("heater.0.temperature");
    // Guards the comparison: a simulator without a plausible ambient temperature would make the
    // expected sums meaningless.
    ASSERT_GT(ambient, 1.0);
    // Rounds to the nearest whole degree, so 22.6 is expected as 23. Heater 0 stands for all four,
    // which are expected to read the same ambient value.
    const WORD reading = static_cast<WORD>(ambient + 0.5);
    CTOCHeaterTemp temps;
    CString text;
    ASSERT_EQ(0, Board().GetTemperatures(temps, text));
    EXPECT_EQ(reading + 5, temps.wChamber1Temp);
    EXPECT_EQ(reading + 7, temps.wChamber2Temp);
    EXPECT_EQ(reading + 3, temps.wPOCFurnaceTemp);
    EXPECT_EQ(reading + 100, temps.wTCFurnaceTemp);
    EXPECT_EQ(0, temps.wReserved1);
    EXPECT_EQ(0, temps.wReserved2);
}

// The negative result gives the position of the failing temperature in the record: -2 for chamber
// 2 and -4 for the TC furnace, although that is heater number 4.
TEST_F(BoardTest, SetTemperaturesReportsTheFailingHeater) {
    CHardware& board = Board();
    CTOCHeaterTemp temps;
    temps.wChamber1Temp = 50;
    temps.wChamber2Temp = 250; // over the wet-chemistry limit
    temps.wPOCFurnaceTemp = 680;
    temps.wTCFurnaceTemp = 680;
    CString text;
    EXPECT_EQ(-2, board.SetTemperatures(temps, 0.0, text));
    EXPECT_EQ(50, board.GetHeaterSetpoint(0));
    // The furnace still got its set point, so a refused heater does not stop the ones after it.
    EXPECT_EQ(680, board.GetHeaterSetpoint(2));
    EXPECT_EQ(0, board.GetHeaterSetpoint(4)); // the TC furnace only in combustion
    CTOCHardwareResource::SetOxidationMode(2);
    // In mode 2 chamber 2 may go to 300, so its 250 now passes and the TC furnace, limited to
    // 1000, is the one that fails.
    temps.wTCFurnaceTemp = 1200;
    EXPECT_EQ(-4, board.SetTemperatures(temps, 0.0, text));
}

} // namespace
} // namespace engine_test
