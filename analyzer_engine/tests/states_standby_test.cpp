// The resting and run-start states against the simulated instrument: the
// valves and heaters Standby and Power Up write, Standby's reset of the
// run's shared data, and the carrier-gas and solid-state detector checks at
// the head of a replicate; two Standby preparations at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/status/activity_controller.h"
#include "sim/instrument/boards/detector_board.h"

namespace {

using engine_test::BoardTest;
using engine_test::ExpectNoLockOwnerOrAbortLeft;
using engine_test::StateTestOn;

// A bank as the tables give it: 1 on, 0 off, -1 unchanged.
struct Bank {
    // An entry of -1 makes ExpectBank compare the valve with the bit it had in the preset, so
    // "unchanged" is really checked.
    int valves[8];
};

// Each case puts settings into m_config, applies them, lets a machine's state prepare, and then
// reads valves, setpoints or shared flags back. What the state did is judged by its effect on the
// board and on the static run data, with the return code only as a side check.
class StatesStandbyTest : public StateTestOn<BoardTest> {
protected:
    // The two standby temperatures differ on purpose: with 45 for the first heater and 55 for the
    // second, a mix-up of the chambers shows in the setpoints.
    void SetUp() override {
        StateTestOn<BoardTest>::SetUp();
        Board();
        m_config.wTICStandbyTemp = 45;
        m_config.wTOCTCStandbyTemp = 55;
        m_config.m_fStandBySystemPressure = 10.0f;
        m_config.m_fStandbyFlowrate = 0.0f;
        ApplyConfig();
    }

    // The detector handler and its bus pointer are static and would outlive the test. The handler
    // goes first, then the pointer, and both before the base fixture is torn down; system errors
    // raised by a case are cleared so that the next test starts without them.
    void TearDown() override {
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        CSystemErrorHandler::ClearAllSystemErrors();
        StateTestOn<BoardTest>::TearDown();
    }

    // Some valves on and the others off, so a valve the state leaves alone
    // shows.
    void PresetValves() {
        CString error;
        // The arguments run from valve 0 upwards and must agree with kPresetA and kPresetB: on at
        // 0, 2 and 4 gives 0x15, on at 0 and 2 gives 0x05.
        ASSERT_EQ(0, Board().SetValveAStates(1, 0, 1, 0, 1, 0, 0, 0, error)) << error.ToUtf8();
        ASSERT_EQ(0, Board().SetValveBStates(1, 0, 1, 0, 0, 0, 0, 0, error)) << error.ToUtf8();
    }

    // The spare valves (A 6 and 7, B 3 and 4) do not exist on the board.
    static void ExpectBank(WORD actual, const Bank& expected, WORD preset, WORD spares, const char* name) {
        for (int valve = 0; valve < 8; ++valve) {
            // Only the spares are left out. B 5 and 6 are also -1 in the tables but do exist, so
            // they are checked to be as preset, that is off.
            if (((spares >> valve) & 1) != 0) {
                continue;
            }
            // For -1 the wanted value is the preset bit. With preset 0x15, valve 2 gives (0x15 >>
            // 2) & 1 = 1, so the valve must still be on; valve 1 gives 0 and must still be off.
            const int want = expected.valves[valve] < 0 ? ((preset >> valve) & 1) : expected.valves[valve];
            EXPECT_EQ(want, (actual >> valve) & 1) << name << valve;
        }
    }

    // The oxidation mode goes into a static setting, while chambers and intro device count only
    // once ApplyConfig has run. Call this before the state under test prepares.
    void Configure(int mode, bool chamber1, bool chamber2, SampleIntro intro) {
        CTOCHardwareResource::SetOxidationMode(mode);
        m_config.m_bEnableChamber1 = chamber1 ? TRUE : FALSE;
        m_config.m_bEnableChamber2 = chamber2 ? TRUE : FALSE;
        m_config.siActvIntroDevice = intro;
        ApplyConfig();
    }

    // Matches part of a line, so whatever the log puts around the message does not matter.
    bool RunLogHas(const std::string& text) {
        const std::vector<std::string> log = RunLog();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // One bit for each valve, bit 0 being valve 0. The presets repeat what PresetValves writes and
    // must change together with it; spare bits 0xC0 are valves 6 and 7, 0x18 are 3 and 4.
    static constexpr WORD kPresetA = 0x15;
    static constexpr WORD kPresetB = 0x05;
    static constexpr WORD kSparesA = 0xC0;
    static constexpr WORD kSparesB = 0x18;
};

// There is no B bank for Power Up because it is expected to write the same B valves as Standby.
// The A banks differ in one row: with both chambers and the solids intro, Standby turns A 2 on and
// Power Up turns it off.
struct ValveCase {
    int mode;
    bool chamber1;
    bool chamber2;
    SampleIntro intro;
    Bank standbyA;
    Bank standbyB;
    Bank powerUpA;
};

// The standby and power-up valve tables, S being 1 for the solids module.
const ValveCase kValveCases[] = {
    {1, true, true, SI_SIPPER, {{0, 1, 0, 0, 1, 0, -1, -1}}, {{0, 1, 1, -1, -1, -1, -1, 1}},
     {{0, 1, 0, 0, 1, 0, -1, -1}}},
    {1, true, true, SI_SOLIDS, {{0, 1, 1, 0, 1, 0, -1, -1}}, {{0, 1, 1, -1, -1, -1, -1, 1}},
     {{0, 1, 0, 0, 1, 0, -1, -1}}},
    {1, true, false, SI_SOLIDS, {{0, 1, 1, 0, 0, 0, -1, -1}}, {{0, 1, 0, -1, -1, -1, -1, 1}},
     {{0, 1, 1, 0, 0, 0, -1, -1}}},
    {1, false, true, SI_SIPPER, {{0, 0, 0, 0, 1, 0, -1, -1}}, {{0, 0, 1, -1, -1, -1, -1, 1}},
     {{0, 0, 0, 0, 1, 0, -1, -1}}},
    {1, false, false, SI_SIPPER, {{-1, -1, -1, -1, -1, -1, -1, -1}}, {{-1, -1, -1, -1, -1, -1, -1, -1}},
     {{-1, -1, -1, -1, -1, -1, -1, -1}}},
    {2, false, false, SI_SOLIDS, {{0, 1, 1, 0, 1, 1, -1, -1}}, {{0, 1, 1, -1, -1, -1, -1, 1}},
     {{0, 1, 1, 0, 1, 1, -1, -1}}},
};

TEST_F(StatesStandbyTest, StandbyAndPowerUpWriteTheirValveTables) {
    // The rows with SI_SOLIDS expect A 2 on in Standby although this flag is off: the chosen intro
    // device decides the valve, not the flag.
    CTOCQ750IniConfig::GetInstance()->SolidsModulePresent = false;
    CTOCQ750IniConfig::GetInstance()->UseBDDController = false;
    for (const ValveCase& c : kValveCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " chambers " << c.chamber1 << c.chamber2 << " intro "
                                        << static_cast<int>(c.intro));
        Configure(c.mode, c.chamber1, c.chamber2, c.intro);
        // A new machine for each row, so no state or status carries over from the row before.
        CStateMachine1 machine(SM_FIRST);
        PresetValves();
        machine.EnterStandby();
        ExpectBank(Board().GetValveAStates(), c.standbyA, kPresetA, kSparesA, "standby A");
        ExpectBank(Board().GetValveBStates(), c.standbyB, kPresetB, kSparesB, "standby B");
        // Preset again, or Power Up would start from the valves Standby has just set and a write
        // it left out would go unnoticed.
        PresetValves();
        EXPECT_EQ(0, machine.GetStateByRow(kRowPowerUp)->Prepare());
        ExpectBank(Board().GetValveAStates(), c.powerUpA, kPresetA, kSparesA, "power up A");
        ExpectBank(Board().GetValveBStates(), c.standbyB, kPresetB, kSparesB, "power up B");
    }
}

TEST_F(StatesStandbyTest, StandbyHeatsTheEnabledChambersAndSwitchesTheOthersOff) {
    // All four combinations are run. With both chambers off the valve table expects no valve to
    // move, yet here both heaters must go to 0.
    for (const auto& [chamber1, chamber2] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true},
                                              std::pair{false, false}}) {
        SCOPED_TRACE(testing::Message() << chamber1 << chamber2);
        Configure(1, chamber1, chamber2, SI_SIPPER);
        CString error;
        // 70 is neither a standby temperature nor 0, so either expected result proves that Standby
        // wrote the setpoint.
        ASSERT_EQ(0, Board().SetHeaterSetpoint(0, 70, -1, error));
        ASSERT_EQ(0, Board().SetHeaterSetpoint(1, 70, -1, error));
        CStateMachine1 machine(SM_FIRST);
        machine.EnterStandby();
        EXPECT_EQ(chamber1 ? 45 : 0, Board().GetHeaterSetpoint(0));
        EXPECT_EQ(chamber2 ? 55 : 0, Board().GetHeaterSetpoint(1));
    }
}

TEST_F(StatesStandbyTest, StandbyWipesTheRunsSharedDataForBothMachines) {
    // The second machine does the wiping here, which shows that the reset of the shared data is
    // not tied to the first.
    CStateMachine1 machine(SM_SECOND);
    // Everything Standby must reset is first given a value other than its resting one; otherwise
    // the checks below could pass without any reset.
    for (auto& lock : RunFlags::stageLocks) {
        lock.store(1);
    }
    for (auto& owner : RunFlags::sharedStepOwners) {
        owner.store(1);
    }
    RunFlags::systemAbort.store(true);
    RunFlags::abortProcessingStarted.store(true);
    RunFlags::cleanUpRun.store(true);
    RunFlags::gasSaverActive.store(true);
    RunFlags::gasSaverEntering.store(true);
    RunFlags::gasSaverLeaving.store(true);
    RunFlags::gasSaverTransitionAbort.store(true);
    WakeUpRun::bWakeUpRunActive.store(1);
    WakeUpRun::nWakeUpTotalRepl.store(3);
    WakeUpRun::SetWakeUpMethod(std::make_shared<const TOCMethodStruct>());
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(CActivityController::GAS_SAVER_MODE, error));
    // Any flow path but 4 would do, since 4 is what Standby must leave behind.
    machine.SetFlowPath(1);
    ASSERT_EQ(0, machine.SetRunStatus(SM_RUNNING));

    // While another Standby prepares, this one leaves everything to it.
    RunFlags::standbyInProgress.store(true);
    // Prepare reports success but touches nothing: the lock keeps its 1 and the abort stays set. A
    // caller cannot tell from the 0 whether this call did the work.
    EXPECT_EQ(0, machine.GetStandbyState()->Prepare());
    EXPECT_EQ(1, RunFlags::stageLocks[0].load());
    EXPECT_TRUE(RunFlags::systemAbort.load());
    // Set by hand, so it must be cleared by hand. Left on, the EnterStandby below would also leave
    // the work to another and wipe nothing.
    RunFlags::standbyInProgress.store(false);

    EXPECT_EQ(0, machine.EnterStandby());
    ExpectNoLockOwnerOrAbortLeft();
    EXPECT_FALSE(RunFlags::cleanUpRun.load());
    EXPECT_FALSE(RunFlags::gasSaverActive.load());
    EXPECT_FALSE(RunFlags::gasSaverEntering.load());
    EXPECT_FALSE(RunFlags::gasSaverLeaving.load());
    EXPECT_FALSE(RunFlags::gasSaverTransitionAbort.load());
    EXPECT_EQ(0, WakeUpRun::bWakeUpRunActive.load());
    EXPECT_EQ(0, WakeUpRun::nWakeUpTotalRepl.load());
    EXPECT_EQ(nullptr, WakeUpRun::GetWakeUpMethod());
    EXPECT_EQ(0, CActivityController::GetInstance()->IsExecutingActivity(CActivityController::GAS_SAVER_MODE));
    // Standby takes this flag itself while it prepares and must give it back, or each later
    // Standby would return early.
    EXPECT_FALSE(RunFlags::standbyInProgress.load());
    EXPECT_EQ(SM_IDLE, machine.GetRunStatus());
    EXPECT_EQ(4, machine.GetFlowPath());
    EXPECT_EQ(-1, RunFlags::lastSamplePrepared.load());
    EXPECT_EQ("Standby", machine.GetStandbyState()->GetStateMessage().ToUtf8());
}

// Both machines enter Standby at once: the one that comes second while the
// first still prepares (a slow board keeps it busy) returns at once, and the
// standby settings are written once.
TEST_F(StatesStandbyTest, TwoStandbyPreparationsAtOnceWriteTheSettingsOnce) {
    Configure(1, true, true, SI_SIPPER);
    CStateMachine1 first(SM_FIRST);
    CStateMachine1 second(SM_SECOND);
    // Running beforehand, so that the idle status checked after the join is a change made by
    // Standby.
    ASSERT_EQ(0, first.SetRunStatus(SM_RUNNING));
    ASSERT_EQ(0, second.SetRunStatus(SM_RUNNING));
    // The value is the id of the owning machine. A lock of machine 2 shows that the first
    // machine's Standby frees locks it does not hold itself.
    RunFlags::stageLocks[RunFlags::kDetector].store(2);
    // The counts at the end cover what is sent from here on, so earlier traffic to the board must
    // go.
    m_sim->ClearTranscript();
    m_sim->SlowTurnaround(kMainBoard, 100);
    // The first machine runs on its own thread, because the slow board blocks it inside Standby
    // while this thread plays the second machine.
    std::thread slow([&] { first.EnterStandby(); });
    const DWORD start = platform::Clock::GetTickCount();
    // Waits for the first machine to have claimed the preparation. Calling the second earlier
    // could let it win the claim and do the writing itself. The limit keeps a failed start from
    // looping for ever.
    while (!RunFlags::standbyInProgress.load() && platform::Clock::GetTickCount() - start < 60000) {
        platform::Clock::Sleep(1);
    }
    ASSERT_TRUE(RunFlags::standbyInProgress.load());
    EXPECT_EQ(0, second.GetStandbyState()->Prepare());
    // Still on means two things: the second did not wait for the first to finish, and it did not
    // clear a flag it had not set.
    EXPECT_TRUE(RunFlags::standbyInProgress.load()) << "the second returned while the first prepares";
    // The locks, the status and the write counts are final only once the first machine has
    // finished.
    slow.join();
    m_sim->SlowTurnaround(kMainBoard, 0);
    EXPECT_FALSE(RunFlags::standbyInProgress.load());
    EXPECT_EQ(0, RunFlags::stageLocks[RunFlags::kDetector].load()) << "the first freed the other's locks";
    EXPECT_EQ(SM_IDLE, first.GetRunStatus());
    // Two writes would mean that both machines had prepared; none, that each had left it to the
    // other.
    EXPECT_EQ(1u, To(kWrite, 0x10).size()) << "chamber 1's standby temperature, written once";
    EXPECT_EQ(1u, To(kWrite, 0x11).size()) << "chamber 2's standby temperature, written once";
}

TEST_F(StatesStandbyTest, AStandbyAfterPowerUpKeepsTheStatusMessage) {
    CStateMachine1 machine(SM_FIRST);
    Status().SetStatusMsg(_T("Warning..."), MSG_TYPE_TEXT);
    // Standby decides by the state the machine comes from, so Power Up is made the current state
    // without being run.
    machine.SetCurrentState(machine.GetStateByRow(kRowPowerUp));
    machine.EnterStandby();
    EXPECT_EQ("Warning...", Status().GetStatusMsg().ToUtf8());
    // The same machine and message, now coming from the end of the sequence: here Standby clears
    // the text.
    machine.SetCurrentState(machine.GetStateByRow(kRowEndOfSequence));
    machine.EnterStandby();
    EXPECT_EQ("", Status().GetStatusMsg().ToUtf8());
}

TEST_F(StatesStandbyTest, CarrierGasChecksFlagAMissingOrStrayingPressure) {
    struct Case {
        float setpoint;
        float current;
        // The two texts tell the causes apart: 3183 for a setpoint of zero, even when the pressure
        // agrees with it, and 3184 for a pressure too far from the setpoint. The last case, 8.0
        // against 10, is exactly 20 % below, so the limit itself passes on both sides.
        UINT text; // 0: no EPC error
    };
    // 12.1 psi is 21 % above 10, 12.0 psi exactly 20 %.
    const Case cases[] = {{0.0f, 0.0f, 3183}, {10.0f, 12.1f, 3184}, {10.0f, 12.0f, 0}, {10.0f, 8.0f, 0}};
    CStateMachine1 machine(SM_FIRST);
    CState1* waitRep = machine.GetStateByRow(kRowWaitToPrepRep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // The third case expects no error right after the second raised one, so error bits and log
        // must start empty each time.
        CSystemErrorHandler::ClearAllSystemErrors();
        m_runLog.clear();
        CString error;
        ASSERT_EQ(0, Board().SetEPCSetpoint(c.setpoint, error)) << error.ToUtf8();
        Status().SetEPC(c.current);
        // The return value is 0 in all four cases: a bad pressure is reported through the system
        // error and the run log, not by a failing Prepare.
        EXPECT_EQ(0, waitRep->Prepare());
        EXPECT_EQ(c.text != 0, CSystemErrorHandler::IsSystemErrorSet(0x40000));
        if (c.text != 0) {
            EXPECT_TRUE(RunLogHas(engine_test::Text(c.text)));
        }
    }
}

// With a solid-state NDIR module connected, Wait Rep Start checks its
// conditions before the replicate: a humidity in the abort range is raised.
TEST_F(StatesStandbyTest, WaitRepStartChecksASolidStateDetector) {
    // The bus must be in place before the handler is used, as its register reads go over it.
    // TearDown takes it out again.
    CSignalDataHandler::SetLocalModbus(&Bus());
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    // Status 0x04: a solid-state module; humidity 40.1 %, gas 25 C, cell
    // 10.0, detector 25 C.
    const std::pair<std::uint16_t, std::uint16_t> registers[] = {{0, 0x04}, {5, 401}, {6, 2500}, {7, 100}, {8, 2500}};
    // The registers hold scaled integers: humidity and cell in tenths, so 401 is 40.1, and the
    // temperatures in hundredths, so 2500 is 25 C.
    for (const auto& [reg, value] : registers) {
        m_sim->SetRegister(sim::DetectorBoard::kCO2Address, reg, value);
    }
    CString error;
    // The module type is known only after the status register has been read; the check on the next
    // line confirms it, since the state's test of the humidity depends on it.
    ASSERT_EQ(0, detector->ReadStatusRegister(0, error)) << error.ToUtf8();
    ASSERT_EQ(1, detector->IsSkateOrOkapiConnected());
    CStateMachine1 machine(SM_FIRST);
    machine.GetStateByRow(kRowWaitToStartRep)->Run();
    // The humidity has a bit among the extended system errors, which are queried apart from the
    // ordinary ones used for the carrier gas.
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(CSkateOkapiMonitor::kRelativeHumidityBit));
}

} // namespace
