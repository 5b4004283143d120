/*
 * Each override reads one standby value of the active configuration afresh, writes it through the
 * caller's pointer, which must not be null, and returns 0 in every case.
 */
#include "analyzer_engine/states/standby_setpoint_state.h"

#include "shared_types/records/named_config.h"

int CStandbySetpointState::GetEPCSetpoint(float* setpoint) {
    *setpoint = ActiveConfig().m_fStandBySystemPressure;
    return 0;
}

int CStandbySetpointState::GetEFCSetpoint(float* setpoint) {
    *setpoint = ActiveConfig().m_fStandbyFlowrate;
    return 0;
}

int CStandbySetpointState::GetTCFurnaceTemperature(short* temperature) {
    *temperature = static_cast<short>(ActiveConfig().wTOCTCStandbyTemp);
    return 0;
}
