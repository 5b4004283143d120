#pragma once

// Sample scheduling across the two machines: the real Wait Spl hands out the
// replicates of one sequence cursor while scripted states stand in for the
// replicate's body (taking and giving back the locks as a replicate does),
// in wet chemistry with both chambers. Shared by the scheduling tests and
// the soak of the sequence end in bench/.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/tests/controller_test_support.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "analyzer_engine/tests/states_run_support.h"

namespace engine_test {

using scripted::Script;

class StatesScheduleFixture : public ControllerFixture<RunContextTest> {
protected:
    void SetUp() override {
        ControllerFixture<RunContextTest>::SetUp();
        // Both chambers, so that the first machine starts the second.
        SetOxidationMode(1);
        EnableChambers(true, true);
        StoreMethod(NpocMethod());
        // Faults of the missing gas controllers must not end these runs.
        CTOCQ750IniConfig::GetInstance()->AbortOnEPCEFCVlvBError = false;
        CTOCQ750IniConfig::GetInstance()->AbortOnSystemError = false;
        CStateCatalogue::Register(kRowWaitToPrepSample, [] { return CreateAnalysisState(kRowWaitToPrepSample); });
        States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
        for (int id = 1; id <= 2; ++id) {
            Script prepare;
            prepare.nextRow = kRowWaitToPrepRep;
            States().Set(id, kRowPrepareSample, prepare);
            States().Set(id, kRowWaitToPrepRep, ReplicateBody(id));
        }
    }

    // The body of a replicate: it gives back the stages Wait Spl took, as
    // the later states of a replicate do, and returns to Wait Spl.
    Script ReplicateBody(int id) {
        Script body;
        body.runMs = 200;
        body.nextRow = kRowWaitToPrepSample;
        body.onRun = [this, id](CState1&) {
            std::lock_guard lock(m_replicatesLock);
            m_replicates.push_back(
                {id, CTOCActiveRunParamsHandler::GetInstance()->GetActiveSeqRowForStateMC(static_cast<StateMachineID>(id))
                         ->nSeqRowID,
                 CTOCActiveRunParamsHandler::GetInstance()->GetCurrReplById(static_cast<StateMachineID>(id))});
            // The end of the sample settles the evaluations it was marked for.
            GiveBackReplicateStages(id);
        };
        return body;
    }

    // Replicates that end at once, so that both machines reach the end of
    // the cursor at nearly the same moment.
    void UseInstantReplicates() {
        for (int id = 1; id <= 2; ++id) {
            Script body = ReplicateBody(id);
            body.runMs = 0;
            States().Set(id, kRowWaitToPrepRep, body);
        }
    }

    // Starts a run and waits until a machine has ended its sequence and
    // both threads are gone; false, with the reason, when the run does not
    // start or does not end in time.
    bool RunOnce(int endSequencesBefore, std::string& why) {
        CString error;
        if (Controller().StartStateMachine(_T("alice"), error, CString(), false) != 0) {
            why = "the run did not start: " + error.ToUtf8();
            return false;
        }
        if (!WaitFor([&] { return EndSequences() > endSequencesBefore; }, kRunLimitMs)) {
            why = "no machine ended the sequence";
            return false;
        }
        if (!WaitFor([] { return !RunFlags::machineThreadActive[1].load() && !RunFlags::machineThreadActive[2].load(); },
                     kRunLimitMs)) {
            why = "a machine thread did not end";
            return false;
        }
        // The scripted Standby stands in for the real one, which frees the
        // run activity.
        CActivityController::GetInstance()->ResetAllFlag();
        return true;
    }

    // Platform time: the gas checks without a gas controller retry.
    static constexpr DWORD kRunLimitMs = 600000;

    int EndSequences() { return States().Visits(1, kRowEndOfSequence) + States().Visits(2, kRowEndOfSequence); }

    struct Replicate {
        int machine;
        int row;
        int replicate;
    };
    std::mutex m_replicatesLock;
    std::vector<Replicate> m_replicates;
};

} // namespace engine_test
