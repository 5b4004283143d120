// The hardware maintenance commands on the simulated instrument: valve banks
// with their audit, set points read back, relays and analog outputs, the
// at-line valves, the solids module's registers and the gas-pressure guard.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_maint_test_support.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/sample_intro_settings.h"

namespace engine_test {
namespace {

// Sends the maintenance commands to the simulated instrument and checks them from both ends: the
// register that the module then holds and the value that the matching read command returns. Where
// the result depends on the configuration, a test calls ActivateConfig first. Before refused
// analog outputs the transcript is cleared, so that an empty one afterwards proves nothing was
// sent. The gas guard stands apart, as it takes its pressure from the shared status.
class CoreMaintHardwareTest : public CoreMaintTest {};

TEST_F(CoreMaintHardwareTest, ValveBanksAreSetReadAndAuditedOnlyWhenSet) {
    struct Case {
        TCHAR bank;
        unsigned long valve;
        bool open;
        int result;
        int reg;
        WORD bit;
    };
    // The driver's bank letters: "b" is bank B, "C" no bank.
    const Case cases[] = {{_T('b'), 3, true, 0, CHardware::kValveBRegister, 0x4},
                          {_T('A'), 6, true, 0, CHardware::kValveARegister, 0x20},
                          {_T('b'), 3, false, 0, CHardware::kValveBRegister, 0x4},
                          {_T('C'), 1, true, -1, 0, 0},
                          {_T('a'), 9, true, -2, 0, 0}};
    // Valve n is bit n - 1 of its bank: valve 3 gives 0x4 and valve 6 gives 0x20. The third row
    // closes what the first one opened, so the order counts. An unknown bank gives -1 and a valve
    // number out of range -2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valve);
        CTOCAuditLogService::GetInstance()->ClearLog();
        EXPECT_EQ(c.result, CCoreInterface::SetValve(c.bank, c.valve, c.open));
        const auto audits = AuditTexts();
        // A refused command has no register to compare, but it must not leave an audit entry
        // either.
        if (c.result != 0) {
            EXPECT_TRUE(audits.empty());
            continue;
        }
        const WORD board = m_sim->GetRegister(kMainBoard, static_cast<std::uint16_t>(c.reg));
        EXPECT_EQ(c.open, (board & c.bit) != 0);
        int mask = -1;
        ASSERT_EQ(0, CCoreInterface::GetAllValve(static_cast<char>(c.bank), mask));
        // The read command returns the whole register of the bank, not just the bit that was set.
        EXPECT_EQ(board, mask);
        CString expected;
        // The bank letter appears as the caller gave it, so the first row reads "Valve b-3 Set To
        // Open".
        expected.Format(_T("Valve %C-%d Set To %s"), c.bank, static_cast<int>(c.valve),
                        c.open ? _T("Open") : _T("Close"));
        ASSERT_EQ(1u, audits.size());
        EXPECT_EQ(expected.ToUtf8(), audits[0]);
    }
    int untouched = 1234;
    // Reading an unknown bank returns 0 and leaves the mask alone, whereas SetValve answers -1. A
    // caller can't tell from the result that nothing was read.
    EXPECT_EQ(0, CCoreInterface::GetAllValve('C', untouched));
    EXPECT_EQ(1234, untouched);
}

TEST_F(CoreMaintHardwareTest, SetPointsAreWrittenAndReadBack) {
    ASSERT_EQ(0, CCoreInterface::SetEPCPressureSetPoint(20.5F));
    // The pressure register counts hundredths, so 20.5 becomes 2050. The flow register below
    // counts tenths, so 200.0 becomes 2000.
    EXPECT_EQ(2050, m_sim->GetRegister(kMainBoard, CHardware::kEpcSetpointRegister));
    float psi = 0.0F;
    ASSERT_EQ(0, CCoreInterface::GetEPCPressureSetPoint(psi));
    EXPECT_FLOAT_EQ(20.5F, psi);
    ASSERT_EQ(0, CCoreInterface::SetEFCFlowRateSetPoint(200.0F));
    EXPECT_EQ(2000, m_sim->GetRegister(kMainBoard, CHardware::kEfcSetpointRegister));
    float flow = 0.0F;
    ASSERT_EQ(0, CCoreInterface::GetEFCFlowRateSetPoint(flow));
    EXPECT_FLOAT_EQ(200.0F, flow);

    CString error;
    CTOCHeaterTemp temps;
    // The present set points are read first, so that the fields not changed below are sent back
    // with the values they had.
    ASSERT_EQ(0, CCoreInterface::GetSetPointsForTemperatures(temps, error)) << error.ToUtf8();
    temps.wChamber1Temp = 60;
    temps.wChamber2Temp = 55;
    temps.wPOCFurnaceTemp = 70;
    ASSERT_EQ(0, CCoreInterface::SetTemperatures(temps, error)) << error.ToUtf8();
    CTOCHeaterTemp read;
    ASSERT_EQ(0, CCoreInterface::GetSetPointsForTemperatures(read, error));
    EXPECT_EQ(60, read.wChamber1Temp);
    EXPECT_EQ(55, read.wChamber2Temp);
    EXPECT_EQ(70, read.wPOCFurnaceTemp);
    // Comparing the whole list shows that the temperatures leave one entry and that the pressure
    // and flow set points leave none.
    EXPECT_EQ(std::vector<std::string>{Text(304)}, AuditTexts());
}

TEST_F(CoreMaintHardwareTest, RelaysAndAnalogOutputs) {
    ActivateConfig(SI_ROTARY_AS);
    CString error;
    // The relays begin at the third argument. The third and fifth are 1 and give bits 0 and 2, so
    // the mask is 0x1 + 0x4 = 0x5; the arguments of -1 add no bit.
    ASSERT_EQ(0, CCoreInterface::SetRelay(-1, -1, 1, -1, 1, -1, false, error)) << error.ToUtf8();
    unsigned short relays = 0;
    ASSERT_EQ(0, CCoreInterface::GetExternalIORelayMask(relays, error)) << error.ToUtf8();
    EXPECT_EQ(0x5, relays & 0xF);
    EXPECT_EQ(relays, m_sim->GetRegister(kExtIO, CExtIOModule::kRelayRegister) & 0xF);

    ASSERT_EQ(0, CCoreInterface::SetAnalogOutPcnt(2, 50, error)) << error.ToUtf8();
    int percent = -1;
    ASSERT_EQ(0, CCoreInterface::GetAnalogOutPcnt(2, percent, error)) << error.ToUtf8();
    EXPECT_EQ(50, percent);

    struct Refused {
        int line;
        int percent;
    };
    m_sim->ClearTranscript();
    for (const Refused r : {Refused{0, 10}, Refused{5, 10}, Refused{1, -1}, Refused{1, 101}}) {
        SCOPED_TRACE(r.line * 1000 + r.percent);
        error.Empty();
        EXPECT_EQ(-1, CCoreInterface::SetAnalogOutPcnt(r.line, r.percent, error));
        EXPECT_EQ("Bad Data", error.ToUtf8());
    }
    EXPECT_TRUE(DecodeRequests(m_sim->Transcript()).empty());
}

TEST_F(CoreMaintHardwareTest, AtLineValvesSetReadAndTheirFailureTexts) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetAtLineValveStatus(0x5, error)) << error.ToUtf8();
    EXPECT_EQ(0x5, m_sim->GetRegister(kExtIO, CExtIOModule::kAtLineValveRegister));
    unsigned short mask = 0;
    ASSERT_EQ(0, CCoreInterface::GetAtLineValveStatus(mask, error)) << error.ToUtf8();
    EXPECT_EQ(0x5, mask);

    // From here on the module doesn't answer, so both commands fail. Each failure has its own
    // text, which replaces the one before it.
    m_sim->Silence(kExtIO);
    EXPECT_GT(0, CCoreInterface::SetAtLineValveStatus(0x1, error));
    EXPECT_EQ(Text(2131), error.ToUtf8());
    // The preset value must survive the failed read, so a caller keeps its last good mask.
    mask = 0x77;
    EXPECT_GT(0, CCoreInterface::GetAtLineValveStatus(mask, error));
    EXPECT_EQ(Text(2140), error.ToUtf8());
    EXPECT_EQ(0x77, mask);
}

TEST_F(CoreMaintHardwareTest, GasGuardTruncatesTheReading) {
    struct Case {
        float psi;
        int result;
    };
    // 14.9 is cut to 14 and refused, while rounding would make it 15 and let it pass. At exactly
    // 15.0 the guard accepts.
    for (const Case c : {Case{14.9F, -1}, Case{15.0F, 0}, Case{30.0F, 0}}) {
        SCOPED_TRACE(c.psi);
        // The guard takes the pressure from the status, so no register has to be prepared.
        Status().SetEPC(c.psi);
        CString error;
        EXPECT_EQ(c.result, CCoreInterface::CheckGasPressureForMaintSyringePump(error));
        EXPECT_EQ(c.result == 0 ? "" : Text(4195), error.ToUtf8());
    }
}

TEST_F(CoreMaintHardwareTest, SolidsRegistersFromTheSettingsPage) {
    CTOCCnfgSolids solids;
    solids.nStandbyTemp = 650;
    solids.ctsFlushFillTime = CTimeSpanExt(1, 2, 5);
    solids.ctsFlushSqueezeTime = CTimeSpanExt(0, 0, 40);
    solids.nFlushCycles = 3;
    CString error;

    // The same settings are accepted further down, so this refusal comes from the active
    // configuration and not from the data.
    ActivateConfig(SI_ROTARY_AS);
    EXPECT_EQ(-1, CCoreInterface::UpdateHardwareRegister(&solids, error));
    EXPECT_EQ("Solid is not active", error.ToUtf8());

    ActivateConfig(SI_SOLIDS);
    // A record of another type is refused even with solids active, so the command checks what the
    // pointer really refers to.
    CTOCHeaterTemp notSolids;
    EXPECT_EQ(-1, CCoreInterface::UpdateHardwareRegister(&notSolids, error));
    EXPECT_EQ("Bad Data", error.ToUtf8());
    ASSERT_EQ(0, CCoreInterface::UpdateHardwareRegister(&solids, error)) << error.ToUtf8();
    // The fill time goes out in seconds: 1 h 2 min 5 s is 3600 + 120 + 5 = 3725.
    EXPECT_EQ(3725, m_sim->GetRegister(kSolids, CSolidsModule::kFillTimeRegister));
    EXPECT_EQ(40, m_sim->GetRegister(kSolids, CSolidsModule::kSqueezeTimeRegister));
    EXPECT_EQ(3, m_sim->GetRegister(kSolids, CSolidsModule::kFlushCycleRegister));
    // The module's set point is the temperature less the thermocouple offset.
    CString ignored;
    // The offset comes from the page of the active configuration and not from the struct sent
    // above. The cast gives null if the page has another type, which the next check catches.
    const auto* page = dynamic_cast<const CTOCCnfgSolids*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgSolids, ignored));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(650 - page->nThermoCoupleOffset, m_sim->GetRegister(kSolids, CSolidsModule::kFurnaceSetRegister));

    // Output 7 lies just past the seven bits that the mask 0x7F covers below.
    EXPECT_EQ(-1, CCoreInterface::SetMaintValvePumpState(7, 1, error));
    EXPECT_EQ(Text(4069), error.ToUtf8());
    ASSERT_EQ(0, CCoreInterface::SetMaintValvePumpState(2, 1, error)) << error.ToUtf8();
    // Outputs are numbered from 0, so output 2 is bit 2, which is 0x4. The comparison also shows
    // that the other six are off.
    EXPECT_EQ(0x4, m_sim->GetRegister(kSolids, CSolidsModule::kOutputRegister) & 0x7F);
}

} // namespace
} // namespace engine_test
