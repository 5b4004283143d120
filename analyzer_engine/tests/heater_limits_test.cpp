// The status poll's heater checks: over-temperature limits per oxidation
// mode and the heater status bits, against the simulated main board with the
// active configuration stored as the settings services keep it.
#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/tests/active_configuration_support.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

constexpr std::uint16_t kEnableMask = CHardware::kHeaterEnableRegister;

// The state machine is reported as idle here. Which chamber reacts is answered from a member, so a
// test can change it after the set-up has run.
class HeaterLimitsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Board();
        SystemErrorHooks hooks;
        hooks.isStateMachineRunning = [] { return 0; };
        hooks.abortStateMachine = [](const CString&, const CString&, CString&) { return 0; };
        // Only machine 1 can have a reacting chamber; the return value tells whether there is one,
        // and the chamber number goes out through the reference.
        hooks.getReactingChamber = [this](int machine, int& chamber) {
            chamber = machine == 1 ? m_chamberOfMachine1 : 0;
            return chamber != 0 ? 1 : 0;
        };
        CSystemErrorHandler::SetHooks(hooks);
    }
    void TearDown() override {
        // The hook above captured this fixture, so it has to be removed before the fixture is
        // destroyed.
        CSystemErrorHandler::SetHooks({});
        CSystemErrorHandler::ClearAllSystemErrors();
        // Keeps a stored configuration from reaching the next test; the one that expects none
        // depends on this.
        ReleaseConfigurationServices();
        BoardTest::TearDown();
    }

    static CTOCHeaterTemp Temps(WORD chamber1, WORD chamber2, WORD poc, WORD tc) {
        CTOCHeaterTemp temps;
        temps.wChamber1Temp = chamber1;
        temps.wChamber2Temp = chamber2;
        temps.wPOCFurnaceTemp = poc;
        temps.wTCFurnaceTemp = tc;
        return temps;
    }

    // 0 means that no chamber is reacting.
    int m_chamberOfMachine1 = 0;
};

TEST_F(HeaterLimitsTest, EveryHeaterAboveItsLimitIsSwitchedOffAndNamed) {
    struct Case {
        const char* name;
        int mode;
        BOOL chamber1Used;
        CTOCHeaterTemp temps;
        // 0x17 covers heaters 0, 1, 2 and 4. A heater that is switched off loses its bit: 0x12 is
        // 0x17 without heaters 0 and 2, and 0x05 is without heaters 1 and 4.
        WORD enabledAfter; // of 0x17
        const char* names; // null: nothing over its limit
    };
    // Only a temperature strictly above the limit counts, so 200 and 800 pass while 201 and 801 do
    // not. A chamber that is not in use is checked all the same, and the mode decides both the
    // limits and the names in the message.
    const Case cases[] = {
        {"wet, chamber 1 unused but hot", 1, FALSE, Temps(250, 90, 0, 0), 0x16, "Chamber 1"},
        {"wet, at the limit", 1, TRUE, Temps(200, 200, 800, 0), 0x17, nullptr},
        {"wet, TC has no limit", 1, TRUE, Temps(90, 90, 0, 1200), 0x17, nullptr},
        {"wet, two over", 1, TRUE, Temps(201, 90, 801, 0), 0x12, "Chamber 1, POC"},
        {"combustion, TIC", 2, TRUE, Temps(250, 90, 0, 680), 0x16, "TIC"},
        {"combustion, NOx below 300", 2, TRUE, Temps(90, 250, 0, 680), 0x17, nullptr},
        {"combustion, NOx and TC", 2, TRUE, Temps(90, 301, 0, 1001), 0x05, "NOx, TC"},
        {"solids", 3, TRUE, Temps(900, 900, 900, 1900), 0x17, nullptr},
    };
    for (const Case& c : cases) {
        TOCConfigStruct config;
        config.m_bEnableChamber1 = c.chamber1Used;
        StoreActiveConfiguration(m_root, config);
        CTOCHardwareResource::SetOxidationMode(c.mode);
        CSystemErrorHandler::ClearAllSystemErrors();
        m_runLog.clear();
        // Switches all four on again, since the previous case may have turned some off.
        ASSERT_EQ(0, Board().SetHeaterEnableMask(0x17));
        CString text;
        EXPECT_EQ(c.names != nullptr ? -1 : 0,
                  CHeaterTempDiagnosticsHandler::VerifyHeaterTemperatureLimits(c.temps, text))
            << c.name;
        EXPECT_EQ(c.enabledAfter, m_sim->GetRegister(kMainBoard, kEnableMask)) << c.name;
        EXPECT_EQ(c.names != nullptr, CSystemErrorHandler::IsSystemErrorSet(0x4000000)) << c.name;
        if (c.names != nullptr) {
            // One log entry names all heaters over their limit together, rather than one entry for
            // each.
            const std::string message = std::string(" [E.01.0935] Heater Over-Temperature error on ") +
                                        c.names + ".  Heater has now been turned OFF.\n";
            EXPECT_EQ(std::vector<std::string>{message}, RunLog()) << c.name;
        }
    }

    // A passing check clears the bit again.
    CTOCHardwareResource::SetOxidationMode(1);
    CString text;
    // Sets the error first, so that the next call has something to clear.
    EXPECT_EQ(-1, CHeaterTempDiagnosticsHandler::VerifyHeaterTemperatureLimits(Temps(300, 0, 0, 0), text));
    EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyHeaterTemperatureLimits(Temps(90, 0, 0, 0), text));
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x4000000));
}

// Unlike the temperature limits, the status check passes over a chamber that is not in use:
// chamber 2 reports a fault as well, but keeps its enable bit, which leaves 0x16.
TEST_F(HeaterLimitsTest, HeatersInUseReportingAFaultAreSwitchedOff) {
    constexpr WORD kValid = 0x80;
    constexpr std::uint16_t kStatus = CHardware::kHeaterStatusBase;
    TOCConfigStruct config;
    config.m_bEnableChamber2 = FALSE;
    StoreActiveConfiguration(m_root, config);
    CTOCHardwareResource::SetOxidationMode(1);
    const std::string chamber1 =
        " [E.01.0935] Heater Thermocouple-Open Error error on Chamber 1.  Heater has now been turned OFF.\n";
    struct Case {
        bool raise;
        bool raised;
    };
    // Without the raise flag the faulty heater is still switched off, but no error is set and
    // nothing is logged.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        CSystemErrorHandler::ClearAllSystemErrors();
        m_runLog.clear();
        ASSERT_EQ(0, Board().SetHeaterEnableMask(0x17));
        m_sim->SetRegister(kMainBoard, kStatus + 0, kValid | 0x08);
        m_sim->SetRegister(kMainBoard, kStatus + 1, kValid | 0x04); // chamber 2 is not used
        CString text;
        // Returns 0 even though a fault was found and acted on.
        EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyHeaterStatusMask(text, c.raise));
        EXPECT_EQ(0x16, m_sim->GetRegister(kMainBoard, kEnableMask));
        EXPECT_EQ(c.raised, CSystemErrorHandler::IsSystemErrorSet(0x1000000));
        EXPECT_EQ(c.raised ? std::vector<std::string>{chamber1} : std::vector<std::string>{}, RunLog());
    }

    // The reacting chamber alone, unless the poll is told to skip it.
    m_sim->SetRegister(kMainBoard, kStatus + 0, kValid);
    // Chamber 1 was switched off by the loop above; it must be on again for the next steps to show
    // anything.
    EXPECT_EQ(0, Board().SetHeaterEnableMask(0x17));
    CString text;
    EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyActiveChamberHeaterStatusMask(text, false, 0));
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x1000000));
    m_sim->SetRegister(kMainBoard, kStatus + 0, kValid | 0x08);
    // Chamber 1 now reports a fault, but no machine names it as reacting, so it stays on.
    EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyActiveChamberHeaterStatusMask(text, false, 0));
    EXPECT_EQ(0x17, m_sim->GetRegister(kMainBoard, kEnableMask)) << "no machine reacts";
    m_chamberOfMachine1 = 1;
    // The last argument names the chamber to pass over. With chamber 1 reacting, 1 leaves the
    // fault alone, while 2 in the next call lets it be handled.
    EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyActiveChamberHeaterStatusMask(text, true, 1));
    EXPECT_EQ(0x17, m_sim->GetRegister(kMainBoard, kEnableMask)) << "skipped";
    EXPECT_EQ(0, CHeaterTempDiagnosticsHandler::VerifyActiveChamberHeaterStatusMask(text, true, 2));
    EXPECT_EQ(0x16, m_sim->GetRegister(kMainBoard, kEnableMask));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x1000000));
}

// Both checks need the configuration and stop with -1 and text 51 without it. No heater is
// switched off then, even at 900 degrees, which wet chemistry and combustion would refuse for the
// chambers.
TEST_F(HeaterLimitsTest, WithoutAnActiveConfigurationNothingIsChecked) {
    ASSERT_EQ(0, Board().SetHeaterEnableMask(0x17));
    CString text;
    EXPECT_EQ(-1,
              CHeaterTempDiagnosticsHandler::VerifyHeaterTemperatureLimits(Temps(900, 900, 900, 900), text));
    EXPECT_EQ(Text(51), text.ToUtf8());
    // Emptied so that the second message can only come from the second check.
    text.Empty();
    EXPECT_EQ(-1, CHeaterTempDiagnosticsHandler::VerifyHeaterStatusMask(text, true));
    EXPECT_EQ(Text(51), text.ToUtf8());
    EXPECT_EQ(0x17, m_sim->GetRegister(kMainBoard, kEnableMask));
}

} // namespace
} // namespace engine_test
