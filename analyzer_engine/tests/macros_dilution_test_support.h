#pragma once

// The autosampler macros (needle wash, dilution, generated standards) on the
// simulated instrument: a 25000 uL syringe at full speeds (1.92 steps per
// uL, 3 s settling delays, the bubble 192 steps), the XYZ autosampler bound
// with its needle depths at 50 % (80 sampler steps) or the rotary one, a
// method on machine 1, and the autosamplers' movements beside the pump's
// commands.
#include <limits>
#include <string>
#include <vector>

#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/tests/macros_test_support.h"
#include "shared_types/records/method.h"

namespace engine_test {

class SamplerMacroTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        UseSyringe(25000);
        UseFullSpeeds();
        Sampler();
        auto& xyz = Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS);
        xyz.sSmplNeedleDpthpct = 50;
        xyz.sWshNeedleDpthpct = 50;
        m_method.usPreProcDF = 10;
        m_method.sDilutionFactor = 5;
        m_method.dDilutionVol = 2000.0;
        UseMethod();
        ResetPump();
    }

    void TearDown() override {
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
        CStateMachineController1::Release();
        CTOCActiveRunParamsHandler::Release();
        MacroTest::TearDown();
    }

    using HR = CTOCHardwareResource;

    void UseMethod() {
        CTOCActiveRunParamsHandler::GetInstance()->SetActiveMethodForStateMc(m_method, SM_FIRST);
    }

    // The rotary autosampler as the active device, bound to the bus.
    void UseRotary() {
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.siActvIntroDevice = SI_ROTARY_AS;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        CRotarySampler::SetLocalModbus(&Bus());
        CRotarySampler::GetInstance();
    }

    // Writes to one rotary register since the transcript was cleared.
    std::vector<int> RotaryWrites(int reg) const {
        std::vector<int> values;
        for (const Request& request : Requests()) {
            if (request.slave == CRotarySampler::kSlave && request.function == kWrite && request.reg == reg) {
                values.push_back(request.value);
            }
        }
        return values;
    }

    // The valve at waste with an empty syringe; then Clear.
    void ResetPump() {
        HR::SyringeCommand command;
        command.Valve(HR::kPortWaste, 0).Speed(100).Empty();
        bool aborted = false;
        ASSERT_EQ(0, HR::SendAndWait(command, HR::kSendFailedStatusText, false, aborted));
        Clear();
    }

    void Clear() {
        m_sim->ClearTimeline();
        engine_test::ClearTraces();
        m_xyzFrom = CommandCount(sim::kXyzDevice);
    }

    // The XYZ autosampler's movements since Clear, without status polls
    // and the "^1" prefix.
    std::vector<std::string> XyzMoves() const {
        std::vector<std::string> moves;
        for (const std::string& command : Commands(sim::kXyzDevice, m_xyzFrom)) {
            const std::string move = command.rfind("^1", 0) == 0 ? command.substr(2) : command;
            if (move != "STATUS" && move != "LASTERR") {
                moves.push_back(move);
            }
        }
        return moves;
    }

    TOCMethodStruct m_method;
    std::size_t m_xyzFrom = 0;
};

} // namespace engine_test
