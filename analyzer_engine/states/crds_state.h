#pragma once

// The frame of the four CRDS states: their detailed texts, the abort check
// switched on while they prepare, and a visit timed by a stopwatch whose
// unused estimate is given back, so that the engine does not wait out a
// visit that ended early.
#include "analyzer_engine/states/analysis_state.h"

class CCRDSState : public CAnalysisState {
public:
    explicit CCRDSState(int row) : CAnalysisState(row) {}

    // The preparing texts; the abort check on; -1 when an abort is requested.
    int Prepare() override;

protected:
    // The running texts (the detail also to the debug log) and the stopwatch.
    void BeginVisit();
    // Gives back the estimate that the visit did not use.
    void EndVisit();

private:
    DWORD m_startTick = 0;
};
