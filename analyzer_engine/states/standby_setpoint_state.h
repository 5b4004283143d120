#pragma once

// The states that hold the instrument at rest or bring it there: their gas
// set points and furnace temperature are the standby settings of the active
// configuration, whatever method the machine last ran.
#include "analyzer_engine/states/analysis_state.h"

class CStandbySetpointState : public CAnalysisState {
public:
    using CAnalysisState::CAnalysisState;

    int GetEPCSetpoint(float* setpoint) override;
    int GetEFCSetpoint(float* setpoint) override;
    int GetTCFurnaceTemperature(short* temperature) override;
};
