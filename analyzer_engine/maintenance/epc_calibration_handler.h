#pragma once

// The EPC calibration: a step per panel request; the sensor's counts at
// 0 psig and at 25 psi and the gauge's reading give the offset and slope the
// board converts counts with; the operator then validates set points and
// the configuration is restored. Timed work runs on one step thread at a
// time; the handler's state is kept under its lock.
#include <array>
#include <atomic>
#include <mutex>

#include "analyzer_engine/maintenance/calibration_progress.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

enum EPCCALIB_STEP : int {
    EPCCALIB_ABORT = 0,
    EPCCALIB_IDLE = 1,
    EPCCALIB_STARTED = 101,
    EPCCALIB_GAS_DISCONNECTED = 102,
    EPCCALIB_READY_AT_0PSIG = 103,
    EPCCALIB_EQUILIBRATING_AT_0PSIG = 104,
    EPCCALIB_SAMPLING_AT_0PSIG = 105,
    EPCCALIB_0PSIG_DONE = 106,
    EPCCALIB_EQUILIBRATING_AT_25PSI = 107,
    EPCCALIB_SAMPLING_AT_25PSI = 108,
    EPCCALIB_25PSI_DONE = 109,
    EPCCALIB_CONSTANTS_WRITTEN = 110,
    EPCCALIB_VALIDATING = 111,
    EPCCALIB_DISCONNECT_GAUGE = 112,
    EPCCALIB_FINISH = 113,
    EPCCALIB_CANCEL = 114,
};

class CEPCCalibrationHandler {
public:
    static constexpr int kSamples = 30;

    static CEPCCalibrationHandler* GetInstance();

    // One request; 0 or the failing result of its synchronous part.
    int ExecuteEPCCalibrationStep(CString user, EPCCALIB_STEP step, CString& error, int flag, float value,
                                  float unused);
    int GetEPCCalibCurrentState(EPCCALIB_STEP& step);
    int GetEPCCalibLastError(CString& error);
    int ResetEPCDefaults(CString user, CString& error);

    // The constants of two means and a gauge reading (psig).
    static void ComputeConstants(int meanAt0, int meanAt25, float gauge, float& offset, float& slope);

    EpcEfcCalibStatusData GetProgress() const { return m_progress.Get(); }
    // True when the last step thread has ended within ms.
    bool WaitForStep(DWORD ms) const { return m_worker.Wait(ms); }

    CEPCCalibrationHandler(const CEPCCalibrationHandler&) = delete;
    CEPCCalibrationHandler& operator=(const CEPCCalibrationHandler&) = delete;

private:
    CEPCCalibrationHandler() = default;

    int StartThread(const CString& name, void (CEPCCalibrationHandler::*body)(), CString& error);
    void Fail(const CString& text);
    // One sampling pass into the table; the mean, or false without a sample.
    bool Sample(std::array<int, kSamples>& table, int& mean);
    // A sampling pass of a read step: its mean kept in `kept` (under the
    // lock) and the step marked done, or the step failed with the text.
    void SampleAndFinish(std::array<int, kSamples>& table, int& kept, UINT noSampleText,
                         EPCCALIB_STEP doneStep);
    int RestoreConfiguration(CString& error);

    void StepStartEPCCalibration();
    void StepDisconnectGas();
    void StepEquilibrateAtPsig0();
    void StepPsigMeasurementDone0();
    void StepUpdateEPCConstantAndResetToPsig();
    void StepReadInputPressureSetPoint();
    void StepDisconnectPressureGauge();

    calibration::Progress m_progress;
    calibration::StepWorker m_worker;
    mutable std::mutex m_lock; // the items below
    std::array<int, kSamples> m_samplesAt0{};
    std::array<int, kSamples> m_samplesAt25{};
    int m_meanAt0 = 0;
    int m_meanAt25 = 0;
    float m_offset = 0.0F;
    float m_slope = 0.0F;
    std::atomic<int> m_streaming{0};
    int m_safeState = 0;
    CString m_lastError;
};
