// Activating a named configuration on the simulated instrument: heater
// enable mask, standby set points and valve banks as the main board holds
// them afterwards, the pressure and flow controller failures, the
// validation refusals and the switch between solids and liquid sample
// introduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "local_records/settings/active_service.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/bus/faults.h"
#include "sim/instrument/instrument_simulator.h"

namespace engine_test {
namespace {

// Tests what activating a stored configuration leaves behind on the simulated instrument. A test
// builds a configuration, stores it and has CActiveConfigHandler activate it by name. It then
// compares the returned code and error text with the main board's registers, the recorded bus
// requests, the shared status, the stored active name and the configuration the handler holds. The
// stored name and the held configuration are checked separately because a failed activation can
// leave them different. Failures are provoked through the simulator by silenced devices, altered
// registers or valves that never apply, and through unreachable set points or a blocked folder.
constexpr int kHeaterEnableRegister = 0x04;
constexpr int kSetpointBase = 0x10;
constexpr int kBankARegister = 1;
constexpr int kBankBRegister = 155;
constexpr int kEpcEfcStatusRegister = 156;

class ActivationTest : public RunInstrumentTest {
protected:
    // Starts from the defaults for the mode and picks the manual syringe, so that a test depends
    // on a sampler or the solids module only when it overwrites siActvIntroDevice itself.
    static TOCConfigStruct Config(const char* name, TOCOxidationMode mode = OXIDATION_MODE_WET_CHEMISTRY) {
        TOCConfigStruct config;
        config.Initialize(mode);
        config.strName = name;
        config.siActvIntroDevice = SI_MANUAL_SYRINGE;
        return config;
    }

    // The configuration has to be stored first, because SetActiveConfig is given only its name. A
    // failed store is recorded as a test failure but does not stop the activation attempt. The
    // handler's code comes back unchanged, 0 for success and negative for failure, with the text
    // in `error`.
    int Activate(const TOCConfigStruct& config, CString& error) {
        EXPECT_EQ(0, StoreConfig(config));
        return CActiveConfigHandler::GetInstance()->SetActiveConfig(config.strName, _T("tester"), _T("test"),
                                                                    0, error, false);
    }

    // Asks the settings service for the stored selection, not the handler for the configuration it
    // holds in memory.
    CString ActiveName() {
        CString name;
        CString error;
        CActiveService::GetInstance()->GetActiveConfigurationName(name, error);
        return name;
    }

    // Reads the simulator's register directly, so a check on the valves does not rest on the
    // driver's own reading.
    std::uint16_t Board(int reg) const {
        return m_sim->GetRegister(kMainBoard, static_cast<std::uint16_t>(reg));
    }
};

// The standby state each mode and chamber choice leaves on the main board:
// heater enable bits, set points of heaters 0, 1, 2, 4 and the valves A0-A5
// and B0-B2, B7 (bit n is valve n).
struct StandbyCase {
    // Serves both as the configuration name and as the test name suffix, so it must be unique and
    // hold only letters, digits or underscores.
    const char* name;
    TOCOxidationMode mode;
    bool chamber1;
    bool chamber2;
    bool poc;
    bool tnb;
    // Bit n is heater n: 0x13 is 0x01 + 0x02 + 0x10, which is heaters 0, 1 and 4.
    std::uint16_t enableMask;
    // Indexed by heater number. Slot 3 only keeps heater 4 at index 4 and is not compared.
    std::uint16_t setpoints[5];
    std::uint16_t bankA; // A0..A5
    std::uint16_t bankB; // B0..B2 and B7
};

class ActivationStandbyTest : public ActivationTest, public ::testing::WithParamInterface<StandbyCase> {};

TEST_P(ActivationStandbyTest, LeavesTheMainBoardInTheConfiguredStandby) {
    const StandbyCase& c = GetParam();
    if (c.mode == OXIDATION_MODE_COMBUSTION) {
        UseMode(OXIDATION_MODE_COMBUSTION);
        SetOxidationMode(OXIDATION_MODE_COMBUSTION);
        CTOCCnfgTNbModule tnb;
        // In combustion heater 1 takes its 250 from this TNb record and not from the
        // configuration, so the record must be in place before the activation.
        tnb.m_wNOxTempValue = 250;
        CString error;
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&tnb, UCT_CnfgTNbModule, error)) << error.ToUtf8();
    }
    TOCConfigStruct config = Config(c.name, c.mode);
    config.m_bEnableChamber1 = c.chamber1;
    config.m_bEnableChamber2 = c.chamber2;
    config.bUsePOCModule = c.poc;
    config.bUseTNbModule = c.tnb;
    // The temperatures all differ, so a value sent to the wrong heater shows up. The TOC/TC value
    // is expected on heater 1 in wet chemistry (72) and on heater 4 in combustion (680). The POC
    // temperature is set in every case, yet heater 2 must stay at 0 unless the POC module is used.
    config.wTICStandbyTemp = 61;
    config.wTOCTCStandbyTemp = c.mode == OXIDATION_MODE_COMBUSTION ? 680 : 72;
    config.wPOCReactorTemp = 150;
    CString error;
    // Cleared after the combustion preparation, so that the first mask write found below belongs
    // to this activation.
    m_sim->ClearTranscript();
    ASSERT_EQ(0, Activate(config, error)) << error.ToUtf8();

    // The enable mask as written whole; the driver enables each heater
    // whose set point it writes afterwards (a set point of 0 keeps it cold).
    const std::vector<Request> requests = Requests();
    // Takes the first write of the mask. The register's final content would not do, since the set
    // point writes that follow can enable further heaters.
    const auto maskWrite = std::find_if(requests.begin(), requests.end(), [](const Request& r) {
        return r.slave == kMainBoard && r.function == kWrite && r.reg == kHeaterEnableRegister;
    });
    // Must stop the test here: without a mask write the next line would dereference the end
    // iterator.
    ASSERT_NE(requests.end(), maskWrite);
    EXPECT_EQ(c.enableMask, maskWrite->value);
    for (int heater : {0, 1, 2, 4}) {
        WORD setpoint = 0;
        ASSERT_EQ(0, CHardware::GetInstance()->ReadHeaterSetpoint(heater, setpoint, error));
        EXPECT_EQ(c.setpoints[heater], setpoint) << "heater " << heater;
    }
    // Only the valves named in StandbyCase are compared: 0x3F keeps A0 to A5, 0x87 keeps B0 to B2
    // and B7. Other bits of the two registers may hold anything.
    EXPECT_EQ(c.bankA, Board(kBankARegister) & 0x3F);
    EXPECT_EQ(c.bankB, Board(kBankBRegister) & 0x87);
    EXPECT_EQ(c.name, ActiveName().ToUtf8());
    EXPECT_EQ(c.name, CActiveConfigHandler::GetInstance()->GetActiveConfig()->strName.ToUtf8());
    // The size comes from the defaults set by Initialize; the test only requires that the status
    // was brought in line with it.
    EXPECT_EQ(config.syringeSizeActive, Status().GetActiveSyringeSize());
}

// The rows build on each other. BothWithPOC is the union of the two single chambers, bank A 0x02 |
// 0x10 = 0x12 and bank B 0x82 | 0x84 = 0x86, with heater bit 0x04 added for the POC reactor.
// Combustion adds A5 to that, 0x12 | 0x20 = 0x32.
INSTANTIATE_TEST_SUITE_P(ChambersAndModes, ActivationStandbyTest,
                         ::testing::Values(
                             // Wet chemistry: the chamber's carrier and flow valves; its heater at
                             // standby, the other one at 0.
                             StandbyCase{"Chamber1",
                                         OXIDATION_MODE_WET_CHEMISTRY,
                                         true,
                                         false,
                                         false,
                                         false,
                                         0x01,
                                         {61, 0, 0, 0, 0},
                                         0x02,
                                         0x82},
                             StandbyCase{"Chamber2",
                                         OXIDATION_MODE_WET_CHEMISTRY,
                                         false,
                                         true,
                                         false,
                                         false,
                                         0x02,
                                         {0, 72, 0, 0, 0},
                                         0x10,
                                         0x84},
                             StandbyCase{"BothWithPOC",
                                         OXIDATION_MODE_WET_CHEMISTRY,
                                         true,
                                         true,
                                         true,
                                         false,
                                         0x07,
                                         {61, 72, 150, 0, 0},
                                         0x12,
                                         0x86},
                             // Combustion: TIC side and TC furnace always, the NOx furnace with
                             // the TNb module at the TNb page's temperature.
                             StandbyCase{"Combustion",
                                         OXIDATION_MODE_COMBUSTION,
                                         true,
                                         true,
                                         false,
                                         true,
                                         0x13,
                                         {61, 250, 0, 0, 680},
                                         0x32,
                                         0x86}),
                         [](const ::testing::TestParamInfo<StandbyCase>& info) {
                             return std::string(info.param.name);
                         });

// Each failing controller step ends the activation with its own text; the
// held configuration is already the new one.
TEST_F(ActivationTest, PressureAndFlowFailuresNameTheirStep) {
    // Each row makes one value unreachable (1.0e6) and leaves the other ordinary, so the text can
    // only come from the step under test. The Flow row also shows that a pressure of 20 got
    // through.
    struct Case {
        const char* name;
        float pressure;
        float flow;
        const char* text;
    };
    const Case cases[] = {
        {"Pressure", 1.0e6F, 30.0F, "[E.01.0366] Unable to set the Standby Pressure."},
        {"Flow", 20.0F, 1.0e6F, "[E.01.0367] Unable to set the Standby Flowrate.\n Details:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOCConfigStruct config = Config(c.name);
        config.m_fStandBySystemPressure = c.pressure;
        config.m_fStandbyFlowrate = c.flow;
        CString error;
        EXPECT_LT(Activate(config, error), 0);
        // Compared whole, so the Flow row also requires that nothing follows "Details:".
        EXPECT_EQ(c.text, error.ToUtf8());
        EXPECT_EQ(c.name, CActiveConfigHandler::GetInstance()->GetActiveConfig()->strName.ToUtf8());
    }
}

// A controller whose valve does not follow the switch to automatic control
// ends the activation with that controller's text.
TEST_F(ActivationTest, AControllerThatStaysOffNamesItsAutoModeSwitch) {
    // The cast to a reference throws if the bank is not a MainBoard, which fails the test at once
    // instead of leaving a null pointer.
    auto& board = dynamic_cast<sim::MainBoard&>(*m_sim->Simulator().Bank(kMainBoard));
    struct Case {
        const char* name;
        // The switch that turns off this row's controller. Both setters share one signature, so a
        // member pointer can select between them.
        int (CHardware::*disable)(BOOL, CString&);
        const char* text;
    };
    const Case cases[] = {
        {"EPC", &CHardware::SetEPCEnabled, "[E.01.0876] Failed to switch EPC to Auto-Control mode."},
        {"EFC", &CHardware::SetEFCAutoMode, "[E.01.0878] Failed to switch EFC to Auto-Control mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString error;
        // Both controllers are switched on and then one is switched off, which leaves the
        // activation a single switch that can fail. This has to happen while the valves still
        // respond.
        ASSERT_EQ(0, CHardware::GetInstance()->SetEPCEnabled(TRUE, error)) << error.ToUtf8();
        ASSERT_EQ(0, CHardware::GetInstance()->SetEFCAutoMode(TRUE, error)) << error.ToUtf8();
        ASSERT_EQ(0, (CHardware::GetInstance()->*c.disable)(FALSE, error)) << error.ToUtf8();
        board.SetValvesNeverApply(true);
        const int result = Activate(Config(c.name), error);
        // Restored before the checks, because the next row begins by switching both controllers on
        // again.
        board.SetValvesNeverApply(false);
        EXPECT_LT(result, 0);
        EXPECT_EQ(c.text, error.ToUtf8());
    }
}

TEST_F(ActivationTest, WithoutAnEFCTheFlowIsNotSetAndTheStatusSaysSo) {
    // Clears only bit 0x80 of the healthy status word; the other bits stay as they were. The
    // status is then preset to 1, so the 0 read at the end must come from the activation.
    m_sim->SetRegister(kMainBoard, kEpcEfcStatusRegister, sim::MainBoard::kHealthyStatus & ~0x80);
    Status().SetEFCEnableStatus(1);
    TOCConfigStruct config = Config("NoEFC");
    // The same flow rate makes the activation fail when an EFC is present, so a result of 0 shows
    // that the flow step was skipped.
    config.m_fStandbyFlowrate = 1.0e6F;
    CString error;
    EXPECT_EQ(0, Activate(config, error)) << error.ToUtf8();
    EXPECT_EQ(0, Status().GetEFCEnableStatus());
}

// Activate still stores each refused configuration under its own name. What must not change is the
// active selection and the configuration the handler holds.
TEST_F(ActivationTest, ValidationRefusalsStoreNothing) {
    CString error;
    ASSERT_EQ(0, Activate(Config("Before"), error)) << error.ToUtf8();

    m_sim->Silence(sim::kXyzDevice);
    TOCConfigStruct xyz = Config("Xyz");
    xyz.siActvIntroDevice = SI_XYZ_AS;
    error.Empty();
    EXPECT_EQ(-1, Activate(xyz, error));
    EXPECT_EQ("[E.01.0851] XYZ A/s is not connected with the system\n", error.ToUtf8());
    // Answering again before the next case, so that the external I/O module is the only device
    // missing there.
    m_sim->Silence(sim::kXyzDevice, false);

    m_sim->Silence(kExtIO);
    TOCConfigStruct analogue = Config("Analogue");
    analogue.bAnalogOutputLine2 = TRUE;
    error.Empty();
    EXPECT_EQ(-1, Activate(analogue, error));
    // Only this passage is required, unlike the XYZ refusal above, which is compared whole.
    EXPECT_NE(std::string::npos,
              error.ToUtf8().find("[E.01.0653] External-IO module is not connected with the system\n"));

    EXPECT_EQ("Before", ActiveName().ToUtf8());
    EXPECT_EQ("Before", CActiveConfigHandler::GetInstance()->GetActiveConfig()->strName.ToUtf8());

    // Relay 5 sits on the main board: no external I/O module needed.
    TOCConfigStruct relay5 = Config("Relay5");
    // kExtIO is still silenced at this point; that is what gives the success its meaning.
    relay5.bExpansionOutputExternalRelay5 = TRUE;
    error.Empty();
    EXPECT_EQ(0, Activate(relay5, error)) << error.ToUtf8();
}

TEST_F(ActivationTest, ANameThatCannotBeStoredDrivesNoHardware) {
    CString error;
    ASSERT_EQ(0, Activate(Config("Before"), error)) << error.ToUtf8();
    // Stored before the folder is blocked, so the configuration itself exists and only its
    // selection as the active one can fail.
    ASSERT_EQ(0, StoreConfig(Config("Lost")));
    // A file where the active-selection folder belongs: the store fails
    // whatever the user's rights.
    const std::filesystem::path active = Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/Active");
    // The folder has to go first, since a file cannot be created where a directory of the same
    // name stands.
    std::filesystem::remove_all(active);
    { std::ofstream(active) << "x"; }
    // Drops the writes made by activating "Before", which would otherwise be counted below.
    m_sim->ClearTranscript();

    error.Empty();
    EXPECT_LT(CActiveConfigHandler::GetInstance()->SetActiveConfig(_T("Lost"), _T("tester"), _T("test"), 0,
                                                                   error, false),
              0);
    // rfind with position 0 matches only at the start, so the detail that follows this line is
    // left open.
    EXPECT_EQ(0u, error.ToUtf8().rfind("[E.01.0382] Unable to set \"Lost\" as Active Configuration.\n", 0))
        << error.ToUtf8();
    // Holds only while the selection is stored before the first write to the main board; moving
    // the hardware steps ahead of the store breaks it.
    EXPECT_EQ(0u, CountRequests(kMainBoard, kWrite));
    EXPECT_EQ("Before", CActiveConfigHandler::GetInstance()->GetActiveConfig()->strName.ToUtf8());
}

TEST_F(ActivationTest, SwitchingBetweenSolidsAndLiquidClearsTheSampleResults) {
    CTOCStatusStruct& status = Status();
    CSampleResultsHandler& results = *CSampleResultsHandler::GetInstance();
    // Plants the marks -7 and 3 before every activation. A mark that survives means the results
    // were kept; a changed one means they were cleared.
    const auto activate = [&](SampleIntro intro, const char* name) {
        TOCConfigStruct config = Config(name);
        config.siActvIntroDevice = intro;
        status.SetEOSmplChangeCnt(-7);
        results.SetSampleAnalysisMode(static_cast<AnalysisMode>(3));
        CString error;
        EXPECT_EQ(0, Activate(config, error)) << error.ToUtf8();
    };
    // Nothing is checked after this one. It only makes a liquid configuration the known
    // predecessor of "Sipper".
    activate(SI_MANUAL_SYRINGE, "Syringe");
    activate(SI_SIPPER, "Sipper");
    EXPECT_EQ(-7, status.GetEOSmplChangeCnt()) << "liquid to liquid keeps the results";
    EXPECT_EQ(3, results.GetSampleAnalysisMode());

    // A set point the standby cannot leave in place shows that the module
    // was brought to standby.
    constexpr std::uint16_t kUntouched = 0xBEEF;
    m_sim->SetRegister(CSolidsModule::kSlave, sim::SolidsModuleBoard::kFurnaceSetpoint, kUntouched);
    activate(SI_SOLIDS, "Solids");
    EXPECT_NE(kUntouched, m_sim->GetRegister(CSolidsModule::kSlave, sim::SolidsModuleBoard::kFurnaceSetpoint));
    EXPECT_NE(-7, status.GetEOSmplChangeCnt());
    EXPECT_EQ(34, results.GetSampleAnalysisMode());
    // Solids sample introduction opens A2.
    EXPECT_EQ(0x04, Board(kBankARegister) & 0x04);

    // The lambda has planted 3 and -7 again, so finding 34 here shows that leaving solids clears
    // the results too.
    activate(SI_MANUAL_SYRINGE, "Back");
    EXPECT_EQ(34, results.GetSampleAnalysisMode());
    EXPECT_NE(-7, status.GetEOSmplChangeCnt());
}

// Start-up: a stored solids configuration on an instrument without the
// module, and a stored configuration that no longer validates, both give way
// to "DefaultConfig" with a text naming the stored one.
TEST_F(ActivationTest, RestoreFallsBackToTheDefaultConfiguration) {
    // The fallback activates this configuration by name, so it has to exist beforehand.
    ASSERT_EQ(0, StoreConfig(Config("DefaultConfig")));
    CString error;
    TOCConfigStruct solids = Config("Solid1");
    solids.siActvIntroDevice = SI_SOLIDS;
    ASSERT_EQ(0, Activate(solids, error)) << error.ToUtf8();
    // Withdrawn only after the activation succeeded, which leaves a stored selection that can no
    // longer be restored.
    Settings().SolidsModulePresent = false;

    error.Empty();
    // The code is -1 even though the default configuration was activated, so callers can tell a
    // fallback from a plain restore.
    EXPECT_EQ(-1, CActiveConfigHandler::GetInstance()->RestoreActiveConfig(error, true));
    EXPECT_EQ(
        "[E.01.0875] Failed to activate configuration 'Solid1'. Detail(s): [E.02.0038] Active Config for "
        "Solids cannot be loaded because Solids Module is not present Using system default configuration. ",
        error.ToUtf8());
    EXPECT_EQ("DefaultConfig", ActiveName().ToUtf8());
    EXPECT_EQ("DefaultConfig", CActiveConfigHandler::GetInstance()->GetActiveConfig()->strName.ToUtf8());

    TOCConfigStruct xyz = Config("Xyz1");
    xyz.siActvIntroDevice = SI_XYZ_AS;
    ASSERT_EQ(0, Activate(xyz, error)) << error.ToUtf8();
    m_sim->Silence(sim::kXyzDevice);
    error.Empty();
    EXPECT_EQ(-1, CActiveConfigHandler::GetInstance()->RestoreActiveConfig(error, true));
    EXPECT_EQ("[E.01.0875] Failed to activate configuration 'Xyz1'. Detail(s): [E.01.0851] XYZ A/s is not "
              "connected with the system\n Using system default configuration. ",
              error.ToUtf8());
    EXPECT_EQ("DefaultConfig", ActiveName().ToUtf8());

    // A stored configuration that activates is simply restored.
    m_sim->Silence(sim::kXyzDevice, false);
    // The fallback made DefaultConfig the stored selection, so Xyz1 must be activated again before
    // it can be restored.
    ASSERT_EQ(0, Activate(xyz, error)) << error.ToUtf8();
    error.Empty();
    EXPECT_EQ(0, CActiveConfigHandler::GetInstance()->RestoreActiveConfig(error, true)) << error.ToUtf8();
    EXPECT_EQ("Xyz1", CActiveConfigHandler::GetInstance()->GetActiveConfig()->strName.ToUtf8());
}

} // namespace
} // namespace engine_test
