#pragma once

// The common frame of the fifty-one analysis states: the identity a state
// takes from its row of the state table, its preparing and running texts,
// the three ways a state hands over to the next one, and the small steps
// every state repeats (pause point, held mark, debug line, device text).
#include <memory>

#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class TOCConfigStruct;
class TOCMethodStruct;

class CAnalysisState : public CState1 {
public:
    explicit CAnalysisState(int row);

    // Shows the preparing text; 0. States with work of their own replace it.
    int Prepare() override;
    // Shows the running text; 0.
    int Run() override;

    int Row() const { return m_row; }

    // The texts of the row, shown with message type 0.
    virtual CString PreparingText() const;
    virtual CString RunningText() const;

    static CString Text(UINT id);
    static void Log(const CString& text);
    // A copy of the active configuration (its defaults without one).
    static TOCConfigStruct ActiveConfig();
    // Whether there is an active configuration at all.
    static bool HasActiveConfig();
    // A temperature field of `method` into `temperature` (when given); -1
    // without a method.
    static int TemperatureOf(const TOCMethodStruct* method, WORD TOCMethodStruct::*field, short* temperature);

protected:
    // Abort check (-1), pause point, next state, change (none: -1).
    int GoShapeA();
    // Abort check (-1), next state, change (none: -1).
    int GoShapeB();
    // Next state, change (none: -1).
    int GoShapeC();

    // Makes the machine's Standby current and the machine idle without the
    // Standby's work, after releasing its stage locks: the other machine
    // runs on with the run's shared data untouched. 0.
    int EnterPseudoStandbyQuietly();
    // A next-state rule that chooses Standby: the pseudo Standby while the
    // other machine runs, else the real one.
    int GoToStandbyByRule();

    // Waits for the remote start on input relay 1 and then relay 2 where
    // the configuration asks for one at `frequency`: -1 when either wait
    // failed, else relay 2's result (1 no wait needed, 0 waited). The held
    // mark is set while waiting.
    int WaitForRemoteStarts(const TOCConfigStruct& config, int frequency);

    void ShowPreparing();
    void ShowRunning();
    void ShowDetail(UINT textId);

    CStateMachine1& Machine() const { return *GetStateMachine(); }
    int Id() const { return static_cast<int>(MachineID()); }
    CState1* StateOfRow(int row) const { return GetStateMachine()->GetStateByRow(row); }

    void PausePoint() const;
    // The abort check, then the pause point: false (no pause point) when an
    // abort is requested.
    bool Checkpoint();
    // The preparing (running) text and the detail `detailId`, then the
    // checkpoint.
    bool PreparingCheckpoint(UINT detailId);
    bool RunningCheckpoint(UINT detailId);
    // The machine's held mark: an internal pause may hold it at once.
    void Mark(bool held) const;

    // The line with "%d" filled with the machine's id.
    void LogWithId(const char* format) const;

    // Sends the export lines held for the whole sequence, as the core's
    // user: the run has ended. A failure goes to the run log only.
    static void FlushExportsAtRunEnd();

private:
    const int m_row;
};
