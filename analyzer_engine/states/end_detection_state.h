#pragma once

// What the five End states share: the method's set points they restore,
// the replicate result's detail texts, the detector lock that only the
// visit right after the state's own Detect state gives back, and the
// next-state rules of the CRDS modes at their last replicate.
#include "analyzer_engine/states/analysis_state.h"

class TOCMethodStruct;

class CEndDetectionState : public CAnalysisState {
public:
    using CAnalysisState::CAnalysisState;

protected:
    TOCMethodStruct* Method() const { return Machine().GetActiveMethod(); }
    int Mode() const { return Machine().GetAnalysisMode(); }
    bool IsLastReplicate() const;
    static bool IsWet();
    static bool IsCombustion();

    // The method's system pressure and TC detection temperature; -1
    // without a method (the pressure then reads -1.0).
    int MethodPressure(float* setpoint) const;
    int MethodDetectTemperature(short* temperature) const;

    // Detail 2535 or 2536 by the replicate result, then the detector
    // lock's notice.
    void ShowReplicateResult(int result);
    // Whether the state before this one was the Detect state of `detectId`.
    bool CameFrom(STATES_ENUM detectId) const;
    void ReleaseDetector() const;
    // The chamber 1 valves of the End states in combustion (direct, not
    // tested) or wet chemistry (abort tested): -1 on an abort.
    int SetEndValves();

    // The last replicate of CRDS modes 42 to 45: CRDS Pulse Response once
    // the first sniff serves every sample, else CRDS Pulse (marking the
    // first sniff as taken when it is to serve all).
    CState1* FirstSniffRule() const;
    // The last replicate of the CRDS valve modes: CRDS Sniff or CRDS Pulse.
    CState1* SniffOrPulse();
};
