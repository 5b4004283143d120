#pragma once

// The EFC calibration: a step per panel request; at 100, 300 and 850 mL/min
// the flow settles, the sensor's counts are averaged and the operator enters
// the flow a meter measured; the three pairs give the three constants the
// board converts counts with. Timed work runs on one step thread at a time;
// the handler's state is kept under its lock.
#include <array>
#include <atomic>
#include <mutex>

#include "analyzer_engine/maintenance/calibration_progress.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

enum EFCCALIB_STEP : int {
    EFCCALIB_ABORT = 0,
    EFCCALIB_IDLE = 1,
    EFCCALIB_SETTLING_F0 = 201,
    EFCCALIB_AVERAGING_F0 = 202,
    EFCCALIB_MEASURED_F0 = 203,
    EFCCALIB_SETTLING_F1 = 204,
    EFCCALIB_AVERAGING_F1 = 205,
    EFCCALIB_MEASURED_F1 = 206,
    EFCCALIB_SETTLING_F2 = 207,
    EFCCALIB_AVERAGING_F2 = 208,
    EFCCALIB_MEASURED_F2 = 209,
    EFCCALIB_CONSTANTS_WRITTEN = 210,
    EFCCALIB_VALIDATING = 211,
    EFCCALIB_FINISH = 212,
    EFCCALIB_CANCEL = 213,
};

enum EFC_CARRIER_GAS_MODE : int {
    EFC_CARRIER_GAS_N2_O2 = 1,
    EFC_CARRIER_GAS_HE = 2,
};

class CEFCCalibrationHandler {
public:
    static constexpr int kSamples = 32;

    // One calibration point: set flow (mL/min), averaged counts, measured
    // flow (tenths of mL/min).
    struct Point {
        float setFlow = 0.0F;
        WORD counts = 0;
        float measured = 0.0F;
    };
    struct Constants {
        float a0 = 0.0F;
        float a1 = 0.0F;
        float a2 = 0.0F;
    };

    static CEFCCalibrationHandler* GetInstance();

    int ExecuteEFCCalibrationStep(CString user, EFCCALIB_STEP step, EFC_CARRIER_GAS_MODE mode, CString& error,
                                  int flag, float value, float unused);
    int GetEFCCalibCurrentState(EFCCALIB_STEP& step);
    int GetEFCCalibLastError(CString& error);
    int ResetEFCDefaults(CString user, EFC_CARRIER_GAS_MODE mode, CString& error);

    // The constants through three points; false when the two slopes are the
    // same ("are same" case), nothing computed then.
    static bool ComputeConstants(const std::array<Point, 3>& points, Constants& constants);
    // The integer-part difference of two measured flows (the constants' e).
    static float TruncatedDifference(float later, float earlier);

    EpcEfcCalibStatusData GetProgress() const { return m_progress.Get(); }
    bool WaitForStep(DWORD ms) const { return m_worker.Wait(ms); }

    CEFCCalibrationHandler(const CEFCCalibrationHandler&) = delete;
    CEFCCalibrationHandler& operator=(const CEFCCalibrationHandler&) = delete;

private:
    CEFCCalibrationHandler() = default;

    int StartThread(const CString& name, UINT messageText, UINT detailText,
                    void (CEFCCalibrationHandler::*body)(), CString& error);
    void Fail(const CString& text);
    void SetFlowFailed(float flow, const CString& details);
    // False, with the reading named in the error, for a reading that is no flow.
    bool IsUsableReading(float value, CString& error);
    // Takes a measured flow and asks for the next set flow; false when the
    // step failed (nothing started).
    bool TakeMeasurement(int point, float value, int nextStep, CString& error);
    void WriteConstants();
    static void SetChamber2Select(int on);

    void SetF1FlowEquilibrate();
    void WaitForEquilibrateFlowRate();
    void ReadADCValues();
    void ReadCurrentFlow();

    calibration::Progress m_progress;
    calibration::StepWorker m_worker;
    mutable std::mutex m_lock; // the items below
    std::array<Point, 3> m_points{};
    std::atomic<int> m_streaming{0};
    int m_safeState = 0;
    CString m_lastError;
};
