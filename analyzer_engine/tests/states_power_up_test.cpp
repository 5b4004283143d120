// Power Up to Standby against the simulated instrument: the valves, heaters,
// gas set points, BDD parameters and detector auto-zero the simulator takes
// in from each of the visit's steps, for wet chemistry with either or both
// chambers and for combustion, and what the marker files of the application
// folder ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/settings/file_path.h"

namespace {

using engine_test::BoardTest;
using engine_test::Request;
using engine_test::StateTestOn;

// A bank as the tables give it: 1 on, 0 off, -1 unchanged.
struct Bank {
    int valves[8];
};

constexpr int kDetector = CSignalDataHandler::kCO2Slave;
constexpr int kBankA = CHardware::kValveARegister;
constexpr int kBankB = CHardware::kValveBRegister;
// The valves the board has behind each bank.
constexpr WORD kBankAValves = 0x3F;
constexpr WORD kBankBValves = 0xE7;
// A solid-state CO2 detector reports its model in its status word.
constexpr WORD kSolidStateDetector = 0x04;

// Standby settings of the configuration and what the board registers get:
// the temperature less the heater's offset, pressure in 1/100 psi, flow in
// 1/10 mL/min, and a standby fan duty of 70 % as 84 of 120.
constexpr WORD kChamber1Standby = 45;
constexpr WORD kChamber2Standby = 55;
constexpr WORD kFurnaceStandby = 680;
constexpr int kChamberOffset = 10;
constexpr int kFurnaceOffset = 100;
constexpr int kStandbyFanPercent = 70;
constexpr int kStandbyFanDuty = 84;
constexpr float kStandbyPsi = 10.0f;
constexpr float kStandbyFlow = 50.0f;
constexpr int kStandbyPsiCounts = 1000;
constexpr int kStandbyFlowCounts = 500;
// The BDD parameters in the INI settings, written to registers 2 to 6.
constexpr int kBddParameters[] = {11, 12, 13, 14, 15};

WORD Apply(const Bank& bank, WORD before) {
    WORD value = before;
    for (int valve = 0; valve < 8; ++valve) {
        if (bank.valves[valve] >= 0) {
            value = static_cast<WORD>(bank.valves[valve] != 0 ? value | (1u << valve) : value & ~(1u << valve));
        }
    }
    return value;
}

std::string BankRow(int reg, WORD value) {
    const bool a = reg == kBankA;
    return std::string(a ? "A " : "B ") +
           sim::ValveNames(a ? sim::TimelineDevice::ValveBankA : sim::TimelineDevice::ValveBankB,
                           static_cast<std::uint16_t>(value & (a ? kBankAValves : kBankBValves)));
}

std::string Row(const char* what, int first, int second) {
    return std::string(what) + " " + std::to_string(first) + " " + std::to_string(second);
}

// A write of the main board, the BDD controller or the detector, as a row
// of the tables; other writes (pumps, relays, commands, heater enables) are
// the drain's and the relays' business.
std::optional<std::string> AsRow(const Request& request) {
    if (request.function != 6) {
        return std::nullopt;
    }
    if (request.slave == CBDDController::kSlave) {
        return Row("BDD", request.reg, request.value);
    }
    if (request.slave == kDetector) {
        return Row("detector", request.reg, request.value);
    }
    if (request.slave != CHardware::kSlave) {
        return std::nullopt;
    }
    const int reg = request.reg;
    if (reg == kBankA || reg == kBankB) {
        return BankRow(reg, static_cast<WORD>(request.value));
    }
    if (reg >= CHardware::kSetpointBase && reg <= CHardware::kSetpointBase + 4) {
        return Row("heater", reg - CHardware::kSetpointBase, request.value);
    }
    if (reg >= CHardware::kFanBase && reg <= CHardware::kFanBase + 3) {
        return Row("fan", reg - CHardware::kFanBase, request.value);
    }
    if (reg == CHardware::kEpcSetpointRegister) {
        return "EPC " + std::to_string(request.value);
    }
    if (reg == CHardware::kEfcSetpointRegister) {
        return "EFC " + std::to_string(request.value);
    }
    return std::nullopt;
}

struct PowerUpCase {
    int mode;
    bool chamber1;
    bool chamber2;
    bool detector;
};

// What each step of the visit writes, by the tables, with the sipper (the
// solids select value 0).
class Expectation {
public:
    Expectation(const PowerUpCase& c, WORD bankA, WORD bankB) : m_case(c), m_a(bankA), m_b(bankB) {}

    // The standby valves, the same for Power Up's preparation and Standby.
    void StandbyValves() {
        if (m_case.mode == 2) {
            Banks({{0, 1, 0, 0, 1, 1, -1, -1}}, {{0, 1, 1, -1, -1, -1, -1, 1}});
        } else if (m_case.chamber1 || m_case.chamber2) {
            const int c1 = m_case.chamber1 ? 1 : 0;
            const int c2 = m_case.chamber2 ? 1 : 0;
            Banks({{0, c1, 0, 0, c2, 0, -1, -1}}, {{0, c1, c2, -1, -1, -1, -1, 1}});
        }
    }

    // The chamber heaters at their standby temperatures; `fans` when the
    // power is that of the standby volume 0. A disabled chamber's heater
    // gets 0 with its power unchanged.
    void Heaters(bool fans) {
        if (m_case.mode == 2) {
            Heater(0, kChamber1Standby - kChamberOffset, fans);
            return;
        }
        Heater(0, m_case.chamber1 ? kChamber1Standby - kChamberOffset : 0, fans && m_case.chamber1);
        Heater(1, m_case.chamber2 ? kChamber2Standby - kChamberOffset : 0, fans && m_case.chamber2);
    }

    void Furnace() {
        if (m_case.mode == 2) {
            Heater(4, kFurnaceStandby - kFurnaceOffset, false);
        }
    }

    void Gas() {
        m_rows.push_back("EPC " + std::to_string(kStandbyPsiCounts));
        m_rows.push_back("EFC " + std::to_string(kStandbyFlowCounts));
    }

    void Bdd() {
        if (m_case.mode == 1) {
            for (int reg = 2; reg <= 6; ++reg) {
                m_rows.push_back(Row("BDD", reg, kBddParameters[reg - 2]));
            }
        }
    }

    // Bank A for the purge and later the carrier flow: the used chambers'
    // drain off, flow on, select off (the sipper's select value).
    static Bank DetectorFlow(const PowerUpCase& c) {
        const bool first = c.mode == 2 || c.chamber1;
        const bool second = c.mode == 2 || c.chamber2;
        return {{first ? 0 : -1, first ? 1 : -1, first ? 0 : -1, second ? 0 : -1, second ? 1 : -1, second ? 0 : -1,
                 -1, -1}};
    }

    std::vector<std::string> Rows() const { return m_rows; }
    WORD BankA() const { return m_a; }
    WORD BankB() const { return m_b; }

private:
    void Banks(const Bank& a, const Bank& b) {
        m_a = Apply(a, m_a);
        m_b = Apply(b, m_b);
        m_rows.push_back(BankRow(kBankA, m_a));
        m_rows.push_back(BankRow(kBankB, m_b));
    }

    void Heater(int heater, int counts, bool fan) {
        if (fan) {
            m_rows.push_back(Row("fan", heater, kStandbyFanDuty));
        }
        m_rows.push_back(Row("heater", heater, counts));
    }

    PowerUpCase m_case;
    WORD m_a;
    WORD m_b;
    std::vector<std::string> m_rows;
};

class StatesPowerUpTest : public StateTestOn<BoardTest> {
protected:
    void SetUp() override {
        StateTestOn<BoardTest>::SetUp();
        Board();
        CBDDController::SetLocalModbus(&Bus());
        CSignalDataHandler::SetLocalModbus(&Bus());
        m_config.wTICStandbyTemp = kChamber1Standby;
        m_config.wTOCTCStandbyTemp = kChamber2Standby;
        m_config.m_fStandBySystemPressure = kStandbyPsi;
        m_config.m_fStandbyFlowrate = kStandbyFlow;
        m_config.bUsePOCModule = FALSE;
        m_config.siActvIntroDevice = SI_SIPPER;
        ApplyConfig();
        CTOCCnfgHeatedZones& zones = HeatedZones();
        zones.m_sOffsetTempChamber1 = kChamberOffset;
        zones.m_sOffsetTempChamber2 = kChamberOffset;
        zones.m_sOffsetTempTCFurnace = kFurnaceOffset;
        zones.m_wPWMPctStandby = kStandbyFanPercent;
        CTOCQ750IniConfig& ini = Settings();
        ini.SolidsModulePresent = false;
        ini.UseBDDController = true;
        ini.BDDPulseRate = static_cast<short>(kBddParameters[0]);
        ini.BDDPulseVoltage = static_cast<short>(kBddParameters[1]);
        ini.BDDCurrent = static_cast<short>(kBddParameters[2]);
        ini.BDDReference = static_cast<short>(kBddParameters[3]);
        ini.AgitatorMotorSpeed = static_cast<short>(kBddParameters[4]);
        // The purge itself is a wait; its valves are what is judged here.
        ini.SkateOkapiDetectorPurgeTime = 0;
        CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
        m_autoRun = lifeLine->GetAutoRunSequence();
        m_autoRunDelay = lifeLine->GetAutoRunSequenceDelaySecond();
        m_autoShutdownDelay = lifeLine->GetAutoShutdownDelaySecond();
    }

    void TearDown() override {
        CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
        lifeLine->SetAutoRunSequence(m_autoRun);
        lifeLine->SetAutoRunSequenceDelaySecond(m_autoRunDelay);
        lifeLine->SetAutoShutdownDelaySecond(m_autoShutdownDelay);
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        CBDDController::Release();
        CBDDController::SetLocalModbus(nullptr);
        CSystemErrorHandler::ClearAllSystemErrors();
        StateTestOn<BoardTest>::TearDown();
    }

    void Configure(const PowerUpCase& c) {
        CTOCHardwareResource::SetOxidationMode(c.mode);
        m_config.m_bEnableChamber1 = c.chamber1 ? TRUE : FALSE;
        m_config.m_bEnableChamber2 = c.chamber2 ? TRUE : FALSE;
        m_config.wTOCTCStandbyTemp = c.mode == 2 ? kFurnaceStandby : kChamber2Standby;
        ApplyConfig();
        // The detector tells its model when the handler first reads it.
        CSignalDataHandler::Release();
        m_sim->SetRegister(kDetector, 0, c.detector ? kSolidStateDetector : 0);
        ASSERT_EQ(c.detector, CSignalDataHandler::GetInstance()->IsSkateOrOkapiConnected() != 0);
    }

    // Rows of the writes since the transcript was cleared; a write the
    // driver repeats after a lost read-back is one row.
    std::vector<std::string> Rows(int slave = 0) const {
        std::vector<std::string> rows;
        for (const Request& request : Requests()) {
            if (slave != 0 && request.slave != slave) {
                continue;
            }
            const std::optional<std::string> row = AsRow(request);
            if (row.has_value() && (rows.empty() || rows.back() != *row)) {
                rows.push_back(*row);
            }
        }
        return rows;
    }

    // Bank A values written since the transcript was cleared.
    std::vector<WORD> BankAWrites() const {
        std::vector<WORD> values;
        for (const Request& request : To(kWrite, kBankA)) {
            values.push_back(static_cast<WORD>(request.value & kBankAValves));
        }
        return values;
    }

    WORD BoardBank(int reg) const { return m_sim->GetRegister(kMainBoard, static_cast<std::uint16_t>(reg)); }

    std::vector<std::string> WithoutValvesAndDetector(const std::vector<std::string>& rows) const {
        std::vector<std::string> kept;
        for (const std::string& row : rows) {
            if (row.rfind("detector", 0) != 0 && row.rfind("A ", 0) != 0 && row.rfind("B ", 0) != 0) {
                kept.push_back(row);
            }
        }
        return kept;
    }

    std::filesystem::path MarkerHostPath(const char* name) const {
        return Host(std::string(engine_test::kApplicationFolder) + "/" + name);
    }

    void WriteMarker(const char* name, const std::optional<std::string>& content) {
        const std::filesystem::path path = MarkerHostPath(name);
        std::filesystem::remove_all(path);
        if (content.has_value()) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << *content;
        }
    }

    // A debug line about a marker file of the application folder.
    static std::string MarkerLine(const char* format, const char* file) {
        CString line;
        line.Format(CString(format).GetString(),
                    (CFilePath::GetApplicationPath() + _T("\\") + CString(file)).GetString());
        return line.ToUtf8();
    }

    int DebugCount(const std::string& text) const {
        const std::string log = DebugLog();
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

    int m_autoRun = 0;
    DWORD m_autoRunDelay = 0;
    DWORD m_autoShutdownDelay = 0;
};

TEST_F(StatesPowerUpTest, PowerUpToStandbyWritesTheTablesToTheInstrument) {
    const PowerUpCase cases[] = {
        {1, true, true, true},
        {1, true, false, true},
        {1, false, true, true},
        {2, true, true, true},
        // Without the solid-state detector neither purge, auto-zero nor the
        // carrier-flow valves at the end.
        {1, true, false, false},
    };
    for (const PowerUpCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " chambers " << c.chamber1 << c.chamber2
                                        << " detector " << c.detector);
        Configure(c);
        CStateMachine1 machine(SM_FIRST);
        CState1* powerUp = machine.GetStateByRow(kRowPowerUp);
        machine.SetCurrentState(powerUp);
        CString error;
        ASSERT_EQ(0, Board().SetValveAStates(1, 0, 1, 0, 1, 0, 0, 0, error)) << error.ToUtf8();
        ASSERT_EQ(0, Board().SetValveBStates(1, 0, 1, 0, 0, 0, 0, 0, error)) << error.ToUtf8();
        const int waitsBefore = DebugCount("WaitTillSkateOkapiPowerupActivitiesCompleted- BEGINS");

        Expectation prepare(c, BoardBank(kBankA), BoardBank(kBankB));
        prepare.StandbyValves();
        prepare.Heaters(true);
        prepare.Gas();
        prepare.Bdd();
        m_sim->ClearTranscript();
        EXPECT_EQ(0, powerUp->Prepare());
        EXPECT_EQ(prepare.Rows(), Rows());

        // Run: the purge valves first and the carrier-flow valves last, the
        // drain's own valve changes between them; the heaters with their
        // power unchanged and, in combustion, the furnace.
        const WORD bankABeforeRun = BoardBank(kBankA);
        Expectation run(c, bankABeforeRun, BoardBank(kBankB));
        run.Heaters(false);
        run.Furnace();
        m_sim->ClearTranscript();
        EXPECT_EQ(0, powerUp->Run());
        EXPECT_EQ(run.Rows(), WithoutValvesAndDetector(Rows()));
        const std::vector<std::string> autoZero = c.detector ? std::vector<std::string>{Row("detector", 4, 0)}
                                                             : std::vector<std::string>{};
        EXPECT_EQ(autoZero, Rows(kDetector));
        EXPECT_EQ(waitsBefore + (c.detector ? 1 : 0),
                  DebugCount("WaitTillSkateOkapiPowerupActivitiesCompleted- BEGINS"));
        const std::vector<WORD> bankA = BankAWrites();
        if (c.detector) {
            ASSERT_GE(bankA.size(), 2u);
            const Bank flow = Expectation::DetectorFlow(c);
            EXPECT_EQ(BankRow(kBankA, Apply(flow, bankABeforeRun)), BankRow(kBankA, bankA.front())) << "purge";
            EXPECT_EQ(BankRow(kBankA, Apply(flow, bankA[bankA.size() - 2])), BankRow(kBankA, bankA.back()))
                << "carrier flow";
        }

        Expectation standby(c, BoardBank(kBankA), BoardBank(kBankB));
        standby.Heaters(false);
        standby.Furnace();
        standby.Gas();
        standby.StandbyValves();
        m_sim->ClearTranscript();
        EXPECT_EQ(0, powerUp->GoToNextState());
        EXPECT_EQ(standby.Rows(), Rows());
        EXPECT_EQ(machine.GetStandbyState(), machine.GetCurrentState());
        EXPECT_EQ(SM_IDLE, machine.GetRunStatus());
        EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x40000 | 0x80000 | 0x800000 | 512 | 1024 | 0x800));
    }
}

// A visit whose purge cannot run (no chamber for its valves) starts no
// activity thread: it must not wait for the activities of the thread an
// earlier visit started and already waited for.
TEST_F(StatesPowerUpTest, AVisitWithoutAPurgeDoesNotWaitForAnEarlierVisitsDetectorActivities) {
    engine_test::HangGuard guard;
    Configure({1, true, false, true});
    CStateMachine1 machine(SM_FIRST);
    guard.Watch({&machine});
    CState1* powerUp = machine.GetStateByRow(kRowPowerUp);
    machine.SetCurrentState(powerUp);
    ASSERT_EQ(0, powerUp->Prepare());
    ASSERT_EQ(0, powerUp->Run());
    m_config.m_bEnableChamber1 = FALSE;
    ApplyConfig();
    m_sim->ClearTranscript();
    ASSERT_EQ(0, powerUp->Prepare());
    EXPECT_EQ(-1, powerUp->Run()) << "no chamber for the carrier flow";
    EXPECT_TRUE(Rows(kDetector).empty()) << "no auto-zero";
}

// The automatic shut-down is read when Power Up prepares and the automatic
// run start after it has handed over to Standby. A file may hold anything:
// only a number that makes sense acts.
TEST_F(StatesPowerUpTest, MarkerFilesAskForAShutDownAndARunStartOnlyWithAUsableNumber) {
    struct Case {
        std::optional<std::string> suspend; // nullopt: no file
        std::optional<std::string> start;
        std::optional<DWORD> shutdownDelay; // nullopt: left as it was
        const char* suspendFormat; // the debug line, %s the path
        std::optional<DWORD> runDelay; // nullopt: no run requested
        const char* startFormat;
    };
    // The debug lines, the file's path in place of %s.
    const char* const kMissingSuspend = "'%s' does not exist. Auto Suspend is disabled.\n";
    const char* const kNoSuspendValue = "No value found in '%s' file. Auto Suspend is disabled.\n";
    const char* const kNoPositiveValue = "Positive value not found in '%s' file. Auto Suspend is disabled.\n";
    const char* const kMissingStart = "'%s' does not exist.\n";
    const char* const kNoStartValue = "No value found in '%s' file. Auto Run is disabled.\n";
    const char* const kNegativeStart = "Negative value found in '%s' file. Auto Run is disabled.\n";
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, kMissingSuspend, std::nullopt, kMissingStart},
        {"30", "45", 30, "Auto Suspend will be started after 30 secs.\n", 45,
         "Auto Run will be started after 45 secs.\n"},
        {"0", "0", std::nullopt, kNoPositiveValue, 0, "Auto Run will be started after 0 secs.\n"},
        {"-5", "-5", std::nullopt, kNoPositiveValue, std::nullopt, kNegativeStart},
        {"", "", std::nullopt, kNoSuspendValue, std::nullopt, kNoStartValue},
        {"soon", "later", std::nullopt, kNoSuspendValue, std::nullopt, kNoStartValue},
        {std::string(1 << 20, '7'), std::string(1 << 20, '7'), std::nullopt, kNoSuspendValue, std::nullopt,
         kNoStartValue},
        {" 12\r\n", "7 seconds", 12, "Auto Suspend will be started after 12 secs.\n", 7,
         "Auto Run will be started after 7 secs.\n"},
    };
    Configure({1, true, false, false});
    CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "suspend '" << c.suspend.value_or("(none)").substr(0, 12) << "' start '"
                                        << c.start.value_or("(none)").substr(0, 12) << "'");
        WriteMarker("auto-suspend.txt", c.suspend);
        WriteMarker("auto-start.txt", c.start);
        constexpr DWORD kUntouched = 424242;
        lifeLine->SetAutoShutdownDelaySecond(kUntouched);
        lifeLine->SetAutoRunSequenceDelaySecond(kUntouched);
        lifeLine->SetAutoRunSequence(0);
        const std::string suspendLine = MarkerLine(c.suspendFormat, "auto-suspend.txt");
        const std::string startLine = MarkerLine(c.startFormat, "auto-start.txt");
        const int suspendLines = DebugCount(suspendLine);
        const int startLines = DebugCount(startLine);
        CStateMachine1 machine(SM_FIRST);
        CState1* powerUp = machine.GetStateByRow(kRowPowerUp);
        machine.SetCurrentState(powerUp);
        EXPECT_EQ(0, powerUp->Prepare());
        EXPECT_EQ(c.shutdownDelay.value_or(kUntouched), lifeLine->GetAutoShutdownDelaySecond());
        EXPECT_EQ(suspendLines + 1, DebugCount(suspendLine));
        EXPECT_EQ(0, powerUp->GoToNextState());
        EXPECT_EQ(c.runDelay.has_value() ? 1 : 0, lifeLine->GetAutoRunSequence());
        EXPECT_EQ(c.runDelay.value_or(kUntouched), lifeLine->GetAutoRunSequenceDelaySecond());
        EXPECT_EQ(startLines + 1, DebugCount(startLine));
    }
    // Files that are there but cannot be read: folders of those names.
    WriteMarker("auto-suspend.txt", std::nullopt);
    WriteMarker("auto-start.txt", std::nullopt);
    std::filesystem::create_directory(MarkerHostPath("auto-suspend.txt"));
    std::filesystem::create_directory(MarkerHostPath("auto-start.txt"));
    lifeLine->SetAutoRunSequence(0);
    const std::string suspendLine =
        MarkerLine("'%s' could not be opened. Auto Suspend is disabled.\n", "auto-suspend.txt");
    const std::string startLine = MarkerLine("'%s' can not be opened.\n", "auto-start.txt");
    const int suspendLines = DebugCount(suspendLine);
    const int startLines = DebugCount(startLine);
    CStateMachine1 machine(SM_FIRST);
    CState1* powerUp = machine.GetStateByRow(kRowPowerUp);
    machine.SetCurrentState(powerUp);
    EXPECT_EQ(0, powerUp->Prepare());
    EXPECT_EQ(0, powerUp->GoToNextState());
    EXPECT_EQ(suspendLines + 1, DebugCount(suspendLine));
    EXPECT_EQ(startLines + 1, DebugCount(startLine));
    EXPECT_EQ(0, lifeLine->GetAutoRunSequence());
}

} // namespace
