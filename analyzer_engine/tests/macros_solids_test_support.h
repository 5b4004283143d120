/*
 * Builds a fresh simulated instrument for each test, points the production singletons at it, and
 * reads back what they sent. SetUp goes through UseSimulator, which a test may call again with its
 * own scenario to replace the plant halfway. The singletons and the abort flag outlive a test, so
 * TearDown has to undo the bindings before the base class finishes. Tests change settings through
 * the record accessors, run a macro, then compare the recorded writes, analyser commands, log
 * lines or traces.
 */
#pragma once

// The solids and CRDS macros against the simulated instrument: the solids
// module and its gas controller (Solids-EFC) bound to the bus, the CRDS
// analyser on "COM2:", the solids module as the active device, the clock
// sped up, and what reached the two modules and the analyser.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/lines/secondary_line.h"

namespace engine_test {

class SolidsMacroTest : public BoardTest {
protected:
    using HR = CTOCHardwareResource;
    static constexpr int kModule = CSolidsModule::kSlave;
    static constexpr int kEfc = CRingdownDevice::kSlave;

    void SetUp() override {
        BoardTest::SetUp();
        UseSimulator(sim::Scenario{});
    }

    void TearDown() override {
        // The flag is static, so a test that set it would otherwise abort the macros of the next
        // one.
        RunFlags::systemAbort.store(false);
        // The start-up activity can still be running after the call that began it has returned, so
        // it must end before the objects it uses are released.
        HR::WaitForSolidsStartupActivity(INFINITE);
        CRingdownCRD::Release();
        CRingdownDevice::Release();
        CRingdownDevice::SetLocalModbus(nullptr);
        CSolidsModule::Release();
        CSolidsModule::SetLocalModbus(nullptr);
        CSampleResultsHandler::Release();
        CSystemErrorHandler::ClearAllSystemErrors();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        BoardTest::TearDown();
    }

    // A fresh simulator with the analyser as the peer of "COM2:".
    void UseSimulator(sim::Scenario scenario) {
        // The old connections go before the simulator they talk to.
        CRingdownCRD::Release();
        CLocalModbus::Release();
        // Destroys the old simulator first; assigning the new one directly would construct it
        // while the old one still existed.
        m_sim.reset();
        // Overrides whatever peer the caller's scenario named.
        scenario.com2Peer = "crds";
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        options.scenario = std::move(scenario);
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        Board();
        // The previous bus was released above, so both modules need the current one before any
        // traffic.
        CSolidsModule::SetLocalModbus(&Bus());
        CRingdownDevice::SetLocalModbus(&Bus());
        RingdownConnectionSettings settings;
        settings.dwPortNumber = 2;
        settings.dwBaudRate = 38400;
        settings.byDataBits = 8;
        settings.dwInputBufferSize = 2048;
        settings.lReadTimeout = 1000;
        settings.dwReceiveTimeout = 5000;
        // A failed assertion leaves only this function, so the calling test carries on without the
        // solids device selected.
        ASSERT_EQ(0, CRingdownCRD::GetInstance()->Connect(settings));
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.siActvIntroDevice = SI_SOLIDS;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        // Comes last so that set-up traffic is not counted by Writes.
        m_sim->ClearTranscript();
    }

    // Record must be the class held under the given type, since the cast result is dereferenced
    // unchecked. The reference lets a test edit the active record in place.
    template <class Record> static Record& Block(UnnamedConfigType type) {
        CString error;
        return *dynamic_cast<Record*>(CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, error));
    }
    static CTOCCnfgSolids& Solids() { return Block<CTOCCnfgSolids>(UCT_CnfgSolids); }
    static CTOCCnfgSolidsRingdown& Ringdown() { return Block<CTOCCnfgSolidsRingdown>(UCT_CnfgSolidsRingdown); }

    // The reference belongs to the current simulator and dangles after another UseSimulator.
    sim::SolidsModuleBoard& SimModule() {
        return dynamic_cast<sim::SolidsModuleBoard&>(*m_sim->Simulator().Bank(CSolidsModule::kSlave));
    }
    sim::CrdsAnalyser& Analyser() { return m_sim->Com2Line().Crds(); }

    // Writes to one register of a module since the transcript was cleared.
    std::vector<int> Writes(int slave, int reg) const {
        std::vector<int> values;
        for (const Request& request : Requests()) {
            if (request.slave == slave && request.function == kWrite && request.reg == reg) {
                values.push_back(request.value);
            }
        }
        return values;
    }

    // Analyser commands of one word received so far.
    std::size_t CommandsNamed(const std::string& word) {
        std::size_t count = 0;
        for (const std::string& command : Analyser().Commands()) {
            count += command == word ? 1 : 0;
        }
        return count;
    }

    // Counts only lines equal to the whole text, not those that merely contain it.
    std::size_t RunLogCount(const std::string& text) {
        const std::vector<std::string> log = RunLog();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), text));
    }

    static bool Traced(const std::string& line) {
        return std::find(Traces().begin(), Traces().end(), line) != Traces().end();
    }
};

} // namespace engine_test
