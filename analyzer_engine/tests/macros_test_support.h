#pragma once

// The hardware macros against the simulated instrument: a syringe of a
// chosen size in the simulated pump, in the active configuration and in the
// macros' settings, the pump initialised, the clock sped up, and what
// reached the devices as a golden table.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/tests/syringe_test_support.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"

namespace engine_test {

class MacroTest : public TextDeviceTest {
protected:
    // Pump strokes take seconds of platform time; at this rate the bus
    // time-outs still leave a loaded machine room to answer.
    static constexpr double kClockScale = 10.0;

    void SetUp() override {
        TextDeviceTest::SetUp();
        sim::testing::SimulatedInstrument::ScaleClock(kClockScale);
        ResetRun();
    }

    void TearDown() override {
        ResetRun();
        CTOCHardwareResource::ForgetSyringeConfigs();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        TextDeviceTest::TearDown();
    }

    static void ResetRun() {
        RunFlags::systemAbort.store(false);
        CTOCHardwareResource::ms_nPersulfateInjectedChambers.store(0);
        CSystemErrorHandler::ClearAllSystemErrors();
    }

    // A fresh simulator whose pump holds a syringe of `size` uL (the rest of
    // the scenario as given), the configuration with that syringe and the
    // XYZ autosampler, the snapshot's pump page of that size loaded by the
    // macros, and the pump initialised. The timeline and the traces start
    // empty.
    void UseSyringe(int size, sim::Scenario scenario = {}) {
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CLocalModbus::Release();
        m_sim.reset();
        scenario.syringeSizeUl = size;
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        options.scenario = std::move(scenario);
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        // The main board's valves on the new bus.
        Board();

        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.syringeSizeActive = static_cast<SyringeSize>(size);
        config.siActvIntroDevice = static_cast<SampleIntro>(2);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        CTOCCnfgSyringePumpHeader defaults;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(defaults);
        for (POSITION position = defaults.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            const CTOCCnfgSyringePump* pump = defaults.lstSyringePumps.GetNext(position);
            if (pump->syringesizePump == size) {
                Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump) = *pump;
            }
        }
        ASSERT_EQ(size, Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).syringesizePump);
        ASSERT_EQ(0, CTOCHardwareResource::UpdateSyringeConfigs());

        Pump().SetConfigValues(10, 6);
        Syringe();
        m_sim->ClearTimeline();
        engine_test::ClearTraces();
        RunLogClear();
    }

    // A page of the snapshot, changed in place before the macros run (no
    // other thread reads it then).
    template <class Record> static Record& Block(UnnamedConfigType type) {
        CString error;
        return *dynamic_cast<Record*>(CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, error));
    }

    void UseClosedVials() { Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS).vtVialType = VIAL_CLOSED; }

    // The EPC at `psi` on the simulated board, settled.
    void SettleEpc(double psi) {
        m_sim->SetInput("epc.setpoint", psi);
        m_sim->Step(600.0);
    }

    // Draws `steps` at the waste port, as a load left by an earlier macro;
    // the timeline then starts empty again.
    void FillSyringe(UINT steps) {
        CTOCHardwareResource::SyringeCommand fill;
        fill.Valve(CTOCHardwareResource::kPortWaste, 0).Speed(100).Aspirate(steps);
        bool aborted = false;
        ASSERT_EQ(0, CTOCHardwareResource::SendAndWait(fill, CTOCHardwareResource::kSendFailedStatusText, false,
                                                       aborted));
        m_sim->ClearTimeline();
    }

    // The timeline as a golden table. A valve write that the driver repeats
    // because a read-back was lost on a busy bus shows as the same write
    // twice in a row; it is one step of the macro.
    std::string Table() const {
        std::vector<sim::TimelineEntry> steps;
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            const bool bank =
                entry.device == sim::TimelineDevice::ValveBankA || entry.device == sim::TimelineDevice::ValveBankB;
            if (bank && !steps.empty() && steps.back().device == entry.device && steps.back().value == entry.value) {
                continue;
            }
            steps.push_back(entry);
        }
        return sim::FormatTimelineTable(steps);
    }

    // Pump speeds of 100 % for tests whose point is not the speeds.
    static void UseFullSpeeds() { UseSpeeds(100, 100, 100, 100); }

    // Sample drawn and pushed out, rinse water drawn, waste emptied, in
    // percent of full speed.
    static void UseSpeeds(short sampleAspirate, short sampleDispense, short reagentAspirate, short waste) {
        auto& pump = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
        pump.sSmplAspirateSpeedpct = sampleAspirate;
        pump.sSmplDispenseSpeedpct = sampleDispense;
        pump.sReagentAspirateSpeedpct = reagentAspirate;
        pump.sWasteFlushSpeedpct = waste;
        ASSERT_EQ(0, CTOCHardwareResource::UpdateSyringeConfigs());
    }

    // Syringe commands since the timeline was cleared, without the status,
    // position and port queries.
    std::vector<std::string> SyringeCommands() const {
        std::vector<std::string> commands;
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            if (entry.device == sim::TimelineDevice::Syringe && !entry.statusQuery && entry.what != "/1?8" &&
                entry.what != "/1?") {
                commands.push_back(entry.what);
            }
        }
        return commands;
    }

    std::size_t RunLogCount(const std::string& text) {
        const std::vector<std::string> log = RunLog();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), text));
    }

    void RunLogClear() {
        std::lock_guard lock(m_runLogLock);
        m_runLog.clear();
    }

    // Debug lines written since the syringe was set up, in order.
    static std::vector<std::string> TracesWith(const std::string& part) {
        std::vector<std::string> found;
        for (const std::string& line : Traces()) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
};

} // namespace engine_test
