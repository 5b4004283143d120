#pragma once

// The pass/fail checks on the results fixture: a method whose "Primary
// Analysis Mode" TOC has a calibration with its criteria on, the run's
// pauses, aborts, failure relays and instrument counters recorded in the
// order they happen, and the multiplexing lock's holder at each pause.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "analyzer_engine/signal/pass_fail.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/tests/results_test_support.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"

namespace engine_test {

class PassFailTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        pass_fail::RunActions actions;
        actions.pause = [this](StateMachineID machine, UINT textId) {
            const int holder = RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load();
            m_events.push_back("pause SM" + std::to_string(machine) + " " + std::to_string(textId) +
                               (holder != 0 ? " locked" : " unlocked"));
            return 0;
        };
        actions.abort = [this](CString user, CString&, CString reason) {
            m_events.push_back("abort by " + user.ToUtf8() + ": " + reason.ToUtf8());
            return 0;
        };
        actions.relay = [this](StateMachineID machine, RelayPurpose purpose, UINT textId) {
            m_events.push_back("relay SM" + std::to_string(machine) + " " + std::to_string(purpose) + " " +
                               std::to_string(textId));
            return 0;
        };
        pass_fail::SetRunActionsForTesting(actions);
        CCoreInterface::SetCounterService([this](int counter, const CString&) {
            m_events.push_back("counter " + std::to_string(counter));
            return 0;
        });
        m_method.pamAnaMode = PRIMARY_TOC;
        AddCalibration(m_method, PRIMARY_TOC)->bEnableCalibPassFail = 1;
        m_detail.snNotes = NOTES_NONE;
    }

    void TearDown() override {
        pass_fail::SetRunActionsForTesting({});
        CCoreInterface::SetCounterService(nullptr);
        for (auto& owner : RunFlags::sharedStepOwners) {
            owner.store(0);
        }
        ResultsTest::TearDown();
    }

    // The machine's copy of the method, which the checks read and write.
    static TOCMethodStruct& Method() { return *Params().GetActiveMethodForStateMC(SM_FIRST); }
    static TOCMthCalibAnaStruct& Calib(PrimaryAnalysisMode kind = PRIMARY_TOC) {
        return *Method().GetMthCalibAnaStruct(kind);
    }
    static TOCMthCalibPassFail& Limits() { return Method().calibPassFail; }

    static void HoldMultiplexingLock() {
        RunFlags::sharedStepOwners[RunFlags::kMultiplexing].store(SM_FIRST);
    }
    static int MultiplexingHolder() { return RunFlags::sharedStepOwners[RunFlags::kMultiplexing].load(); }

    static std::string Text(UINT id) { return TOCGenUtil::LoadStringW(id).ToUtf8(); }
    static std::string LastSystemError() {
        return CTOCHardwareResource::GetStatusStruct()->GetLastSysErrMsg().ToUtf8();
    }

    std::vector<std::string> TakeEvents() { return std::exchange(m_events, {}); }

    std::vector<std::string> m_events;
    CTOCSmplResultsDetail m_detail;
};

// The user under which the core pauses and aborts by itself.
inline const std::string kCoreUser = "qxctoc-core";

} // namespace engine_test
