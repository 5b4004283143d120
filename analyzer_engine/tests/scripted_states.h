#pragma once

// Scripted analysis states for the engine tests. While a ScriptedStates
// object lives, every row of the state table is registered with a state
// whose behaviour a test sets per machine and row: how long its Run lasts,
// whether it is pausable, which step fails, and which row comes next. Each
// state counts its visits. Machines built while the object lives (the
// controller builds its two at its first GetInstance) use these states.
//
// Defaults: a visit takes no time and ends the run in Standby (through
// EnterStandby, as End Seq does); an abort request fails the visit before
// its transition. Standby clears the system-abort flag in
// its preparation, as the real one does, and makes the machine idle. Abort
// marks the abort as started, runs even while the abort flag is set, and
// ends in Standby.
#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"

namespace scripted {

enum class Step { None, Prepare, BeginStateTimer, Run, GoToNextState };

struct Script {
    // Time spent in Run, waited with the abort check (an abort ends it
    // early and fails the visit, as in a real state).
    DWORD runMs = 0;
    // The estimated duration (base time) of a visit. Above 0 the visit waits
    // for it, which needs the state-time updater to advance the timer.
    int estimatedMs = 0;
    // The catalogue's flag when not set.
    std::optional<bool> pausable;
    // The step that returns -1, and for how many visits (-1: every visit).
    Step failAt = Step::None;
    int failVisits = -1;
    // A failing step first sets the system-abort flag, as a system error
    // raised by a hardware operation would.
    bool failRaisesAbort = false;
    // The next row; 0 ends the run in Standby through EnterStandby.
    int nextRow = 0;
    // Called at the end of Prepare and at the start of Run (before the
    // wait), on the machine's thread.
    std::function<void(CState1&)> onPrepare;
    std::function<void(CState1&)> onRun;
};

class ScriptBook {
public:
    static ScriptBook& Instance() {
        static ScriptBook book;
        return book;
    }

    void Reset() {
        std::lock_guard lock(m_lock);
        for (auto& machine : m_scripts) {
            machine.fill(Script{});
        }
        for (auto& machine : m_visits) {
            for (auto& count : machine) {
                count.store(0);
            }
        }
        m_failures = {};
    }

    void Set(int machine, int row, Script script) {
        std::lock_guard lock(m_lock);
        m_scripts[Slot(machine)][Row(row)] = std::move(script);
    }

    Script Get(int machine, int row) {
        std::lock_guard lock(m_lock);
        return m_scripts[Slot(machine)][Row(row)];
    }

    // Counts a visit; returns the visit's number (1 for the first).
    int CountVisit(int machine, int row) { return m_visits[Slot(machine)][Row(row)].fetch_add(1) + 1; }
    int Visits(int machine, int row) { return m_visits[Slot(machine)][Row(row)].load(); }

    // Counts a failure of the row; true while the script still fails it.
    bool ShouldFail(int machine, int row, const Script& script) {
        std::lock_guard lock(m_lock);
        int& failures = m_failures[Slot(machine)][Row(row)];
        if (script.failVisits >= 0 && failures >= script.failVisits) {
            return false;
        }
        ++failures;
        return true;
    }

private:
    static int Slot(int machine) { return machine == 1 || machine == 2 ? machine : 0; }
    static int Row(int row) { return row >= 1 && row <= CStateCatalogue::kStateCount ? row : 0; }

    std::mutex m_lock;
    std::array<std::array<Script, CStateCatalogue::kStateCount + 1>, 3> m_scripts;
    std::array<std::array<std::atomic<int>, CStateCatalogue::kStateCount + 1>, 3> m_visits{};
    std::array<std::array<int, CStateCatalogue::kStateCount + 1>, 3> m_failures{};
};

class ScriptedState : public CState1 {
public:
    explicit ScriptedState(int row) : m_row(row) {
        const StateCatalogueEntry& entry = CStateCatalogue::Entry(row);
        SetStateID(entry.id);
        SetStateType(entry.type);
    }

    int Row() const { return m_row; }

    bool IsPausable() override {
        const std::optional<bool> pausable = Current().pausable;
        return pausable.has_value() ? *pausable : CState1::IsPausable();
    }

    int Prepare() override {
        const Script script = Current();
        ScriptBook::Instance().CountVisit(Machine(), m_row);
        if (m_row == kRowStandby) {
            RunFlags::systemAbort.store(false);
        }
        SetBaseTime(script.estimatedMs);
        SetMethodTime(0);
        if (script.onPrepare) {
            script.onPrepare(*this);
        }
        return Outcome(Step::Prepare, script);
    }

    int BeginStateTimer() override {
        if (m_row == kRowAbortVesselDrain) {
            // Abort runs while the abort flag is set.
            RunFlags::abortProcessingStarted.store(true);
            SetTimerRunning(true);
            return Outcome(Step::BeginStateTimer, Current());
        }
        const int result = CState1::BeginStateTimer();
        return result < 0 ? result : Outcome(Step::BeginStateTimer, Current());
    }

    int Run() override {
        const Script script = Current();
        if (script.onRun) {
            script.onRun(*this);
        }
        if (script.runMs > 0 && WaitWithAbortCheck(script.runMs) < 0) {
            return -1;
        }
        return Outcome(Step::Run, script);
    }

    int GoToNextState() override {
        const Script script = Current();
        if (Outcome(Step::GoToNextState, script) < 0) {
            return -1;
        }
        CStateMachine1* machine = GetStateMachine();
        if (m_row == kRowStandby) {
            machine->SetRunStatus(SM_IDLE);
            return 0;
        }
        if (m_row == kRowAbortVesselDrain) {
            machine->SetWaterBlank(false);
            return machine->EnterStandby();
        }
        // As most states do, an abort request ends the visit as a failure.
        if (IsAbortRequested()) {
            return -1;
        }
        if (script.nextRow == 0) {
            return machine->EnterStandby();
        }
        return ChangeState(machine->GetStateByRow(script.nextRow));
    }

    CState1* GetNextState() override {
        const int next = Current().nextRow;
        return next == 0 ? nullptr : GetStateMachine()->GetStateByRow(next);
    }

private:
    int Machine() const { return GetStateMachine() != nullptr ? GetStateMachine()->GetStateMachineID() : 0; }
    Script Current() const { return ScriptBook::Instance().Get(Machine(), m_row); }

    int Outcome(Step step, const Script& script) {
        if (script.failAt != step || !ScriptBook::Instance().ShouldFail(Machine(), m_row, script)) {
            return 0;
        }
        if (script.failRaisesAbort) {
            RunFlags::systemAbort.store(true);
        }
        return -1;
    }

    const int m_row;
};

// Registers the scripted states for its lifetime, with fresh scripts and
// counters. Build the machines after it and release them before it ends.
class ScriptedStates {
public:
    ScriptedStates() {
        ScriptBook::Instance().Reset();
        for (int row = 1; row <= CStateCatalogue::kStateCount; ++row) {
            CStateCatalogue::Register(row, [row] { return std::make_unique<ScriptedState>(row); });
        }
    }

    ~ScriptedStates() {
        CStateCatalogue::Clear();
        ScriptBook::Instance().Reset();
    }

    ScriptedStates(const ScriptedStates&) = delete;
    ScriptedStates& operator=(const ScriptedStates&) = delete;

    void Set(int machine, int row, Script script) { ScriptBook::Instance().Set(machine, row, std::move(script)); }
    Script Get(int machine, int row) { return ScriptBook::Instance().Get(machine, row); }

    // Makes the rows follow each other on the machine, the last ending the
    // run in Standby; each row keeps the rest of its script.
    void Chain(int machine, std::initializer_list<int> rows) {
        std::vector<int> order(rows);
        for (std::size_t i = 0; i < order.size(); ++i) {
            Script script = Get(machine, order[i]);
            script.nextRow = i + 1 < order.size() ? order[i + 1] : 0;
            Set(machine, order[i], script);
        }
    }

    int Visits(int machine, int row) { return ScriptBook::Instance().Visits(machine, row); }
};

} // namespace scripted
