// The base carrier flow: the flow the EFC settles to when the EPC holds a
// given pressure, measured with both controllers enabled and then put back
// as they were.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kEpcSetpointFailed = 2911;
constexpr UINT kPressureNotStable = 2218;
constexpr UINT kBaseFlowFailed = 2771;
constexpr DWORD kReadIntervalMs = 1000;
constexpr DWORD kSettleTimeoutMs = 30000;
constexpr DWORD kFlowSettleMs = 10000;
// Bank B's EPC-disable and EFC-disable outputs (the sixth and the seventh).
constexpr WORD kEpcDisabled = 0x20;
constexpr WORD kEfcDisabled = 0x40;

void LogFailure(UINT id, CString& error) {
    error = TOCGenUtil::LoadStringW(id);
    CCoreInterface::AddLog(error, RUNLOG_ERROR, 0);
}

// Waits for the pressure to come within 1 psi of the set point: false
// after the time-out.
bool WaitForPressure(CHardware& board, float setpoint) {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        float psi = 0.0F;
        board.GetEPCPressureCurrentValue(psi);
        platform::Clock::Sleep(kReadIntervalMs);
        if (static_cast<int>(psi - setpoint) == 0) {
            return true;
        }
        if (platform::Clock::GetTickCount() - start > kSettleTimeoutMs) {
            return false;
        }
    }
}

int Output(WORD bank, WORD bit) {
    return (bank & bit) != 0 ? 1 : 0;
}

} // namespace

int CCoreInterface::GetBaseFlowRate(float pressure, float& flow, CString& error) {
    CHardware& board = *CHardware::GetInstance();
    BOOL attached = FALSE;
    if (board.IsEFCAttached(attached, error) < 0) {
        return -1;
    }
    if (attached == FALSE) {
        flow = 0.0F;
        return 0;
    }
    float epcSetpoint = 0.0F;
    float efcSetpoint = 0.0F;
    const bool haveEpc = board.GetEPCPressureSetPoint(epcSetpoint) >= 0;
    const bool haveEfc = board.GetEFCFlowRateSetPoint(efcSetpoint) >= 0;
    WORD bankB = 0;
    CString ignored;
    const bool haveBankB = board.RefreshValveBStatus(bankB, ignored) == 0;

    board.SetValveBStates(-1, -1, -1, -1, -1, 0, 0, -1, ignored);
    board.SetEFCSetpoint(0.0F, ignored);
    int result = board.SetEPCSetpoint(pressure, error);
    if (result != 0) {
        LogFailure(kEpcSetpointFailed, error);
    } else {
        const bool settled = WaitForPressure(board, pressure);
        platform::Clock::Sleep(kFlowSettleMs);
        result = board.GetEFCFlowRateCurrentValue(flow);
        // A flow read at a pressure that never settled is no base flow.
        if (!settled) {
            LogFailure(kPressureNotStable, error);
            result = -1;
        } else if (result < 0) {
            LogFailure(kBaseFlowFailed, error);
        }
    }

    if (haveEpc) {
        board.SetEPCSetpoint(epcSetpoint, ignored);
    }
    if (haveEfc) {
        board.SetEFCSetpoint(efcSetpoint, ignored);
    }
    if (haveBankB) {
        board.SetValveBStates(-1, -1, -1, -1, -1, Output(bankB, kEpcDisabled), Output(bankB, kEfcDisabled), -1,
                              ignored);
    }
    return result;
}
