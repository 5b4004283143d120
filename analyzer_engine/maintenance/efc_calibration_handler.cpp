/*
 * Calibrates the EFC from three flow points through a sequence of step requests.
 * ExecuteEFCCalibrationStep handles the short steps itself and hands settling, averaging and flow
 * streaming to one worker, which moves nCalibStep on in the progress block when it is done. Each
 * point collects averaged raw counts from the worker and a measured flow from the caller;
 * ComputeConstants turns the three points into the constants that are written to the board. m_lock
 * guards the points and the last error text, while m_progress has its own lock. Failures on either
 * thread go through Fail, and GetEFCCalibLastError then acknowledges them.
 */
#include "analyzer_engine/maintenance/efc_calibration_handler.h"

#include <bit>
#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/maintenance/calibration_restore.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kEFCCalibrationActivity = 42;
constexpr std::array<float, 3> kSetFlows = {100.0F, 300.0F, 850.0F};
constexpr DWORD kSettleMs = 10000;
// Time limit for one averaging run, so that a board whose reads keep failing cannot hold the
// worker for good.
constexpr DWORD kAveragingLimitMs = 50000;
constexpr DWORD kStreamStopWaitMs = 5000;
constexpr float kSameMeasurement = 0.01F; // 0.001 mL/min in tenths
constexpr float kSameSlopes = 1e-5F;

constexpr UINT kADCModeText = 2108;
constexpr UINT kFlowModeText = 2107;
constexpr UINT kSameReadingsText = 2818;
constexpr UINT kSetFlowText = 2127;
constexpr UINT kUnusableFlowText = 9480;
constexpr UINT kNoCountsText = 2154;
constexpr UINT kWherePointsText = 1914;
constexpr UINT kAndCountsText = 2062;
constexpr UINT kAnalogResetText = 2149;
constexpr UINT kNoConfigText = 2141;
constexpr UINT kEFCStatusText = 2126;
constexpr UINT kStandbyFlowText = 2119;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

void Trace(LPCTSTR text) {
    TOCGenUtil::WriteToDebugFile(CString(text));
}

// Steps other than the two named ones map to point 0, which keeps the result a valid index into
// the three points.
int PointOfStep(int step) {
    return step == EFCCALIB_AVERAGING_F1 ? 1 : step == EFCCALIB_AVERAGING_F2 ? 2 : 0;
}

} // namespace

CEFCCalibrationHandler* CEFCCalibrationHandler::GetInstance() {
    // The handler is never deleted, so the this pointer captured by a worker thread stays valid
    // for the life of the process.
    static CEFCCalibrationHandler* handler = new CEFCCalibrationHandler();
    return handler;
}

float CEFCCalibrationHandler::TruncatedDifference(float later, float earlier) {
    // Both values lose their fraction before the subtraction: 3000.9 and 1000.2 give 2000, not
    // 2000.7.
    return static_cast<float>(static_cast<long>(later) - static_cast<long>(earlier));
}

// Fits counts = (a0 + a2 * m) / (1 + a1 * m) through the three points, m being the measured flow.
// Subtracting the equation of point 0 from the other two removes a0, and equating the two results
// for a2 leaves a1. Flows 1000, 3000, 8500 with counts 200, 400, 950 give u = 500 - 1050 = -550, c
// = h = -0.1, and so a1 = 0, a2 = 0.1 and a0 = 100, a straight line.
bool CEFCCalibrationHandler::ComputeConstants(const std::array<Point, 3>& points, Constants& constants) {
    const float a0c = points[0].counts;
    const float a1c = points[1].counts;
    const float a2c = points[2].counts;
    const float m0 = points[0].measured;
    const float m1 = points[1].measured;
    const float m2 = points[2].measured;
    const float e = TruncatedDifference(m1, m0);
    const float f = m2 - m0;
    const float g = a1c * m1 - a0c * m0;
    const float r = a2c * m2 - a0c * m0;
    float u = 0.0F;
    // A zero flow difference leaves u at 0, so the check below refuses the points instead of
    // dividing by zero.
    if (std::fabs(static_cast<double>(e)) > 0.0 && std::fabs(static_cast<double>(f)) > 0.0) {
        u = g / e - r / f;
    }
    // a1 is divided by u, so two nearly equal slopes have no usable solution. Equal counts at
    // three whole-number flows are such a case: both slopes then equal the count.
    if (u > -kSameSlopes && u < kSameSlopes) {
        return false;
    }
    const double c = (static_cast<double>(a0c) - a1c) / e;
    const double h = (static_cast<double>(a0c) - a2c) / f;
    constants.a1 = static_cast<float>(c - h) / u;
    constants.a2 = (g * constants.a1 - (a0c - a1c)) / e;
    constants.a0 = (m0 * constants.a1 + 1.0F) * a0c - m0 * constants.a2;
    return true;
}

int CEFCCalibrationHandler::StartThread(const CString& name, UINT messageText, UINT detailText,
                                        void (CEFCCalibrationHandler::*body)(), CString& error) {
    // A message text of 0 turns off the raised thread error, so an exception in such a body is
    // only written to the exception file. ReadCurrentFlow is started that way.
    if (!m_worker.Start(
            _T("CEFCCalibrationHandler::ThreadProc") + name, messageText != 0, messageText, detailText,
            [this, body] { (this->*body)(); }, error)) {
        Fail(error);
        return -1;
    }
    return 0;
}

// Stores the text before setting nError, so whoever sees the error flag finds its text already in
// place. The two locks are taken one after the other, never nested.
void CEFCCalibrationHandler::Fail(const CString& text) {
    {
        std::lock_guard held(m_lock);
        m_lastError = text;
    }
    m_progress.Update([](EpcEfcCalibStatusData& block) {
        block.nError = 1;
        block.nStepRunning = 0;
    });
}

void CEFCCalibrationHandler::SetFlowFailed(float flow, const CString& details) {
    // A flow that is not finite is shown as 0 in the text.
    CString text;
    text.Format(Text(kSetFlowText), static_cast<double>(std::isfinite(flow) ? flow : 0.0F), details);
    Fail(text);
}

void CEFCCalibrationHandler::SetChamber2Select(int on) {
    CString ignored;
    CHardware::GetInstance()->SetValveAStates(-1, -1, -1, -1, -1, on, -1, -1, ignored);
}

bool CEFCCalibrationHandler::IsUsableReading(float value, CString& error) {
    if (calibration::IsUsableMeasurement(value)) {
        return true;
    }
    error.Format(Text(kUnusableFlowText), static_cast<double>(value));
    Fail(error);
    return false;
}

// Closes one point and opens the next: stores the measured flow, moves the progress to nextStep
// and sends the next set flow to the board. The point must be 0 or 1, because the entry after it
// is read too. On false, the failure has already been reported through Fail.
bool CEFCCalibrationHandler::TakeMeasurement(int point, float value, int nextStep, CString& error) {
    if (!IsUsableReading(value, error)) {
        return false;
    }
    float nextFlow = 0.0F;
    {
        std::lock_guard held(m_lock);
        // Measured flows are kept in tenths, so a reading of 30.5 is stored as 305; the constants
        // and the comparison of readings use this scale.
        m_points[static_cast<std::size_t>(point)].measured = value * 10.0F;
        nextFlow = m_points[static_cast<std::size_t>(point) + 1].setFlow;
    }
    m_progress.Update([&](EpcEfcCalibStatusData& block) {
        block.nCalibStep = nextStep;
        block.fStepValue1 = nextFlow;
        block.nStepRunning = 1;
    });
    CString details;
    if (CHardware::GetInstance()->SetEFCSetpoint(nextFlow, details) != 0) {
        SetFlowFailed(nextFlow, details);
        return false;
    }
    return true;
}

// Takes one request at a time and returns without waiting for settling or averaging. A refused
// reading or a failed set point still returns 0: the caller learns of it from nError in the
// progress block. A step refused because the worker is busy returns -1 and leaves the progress
// block as it was.
int CEFCCalibrationHandler::ExecuteEFCCalibrationStep(CString /*user*/, EFCCALIB_STEP step,
                                                      EFC_CARRIER_GAS_MODE mode, CString& error, int flag,
                                                      float value, float /*unused*/) {
    CString ignored;
    // The validating and ending steps are let through while the worker runs, because they are the
    // ones that stop the flow stream.
    const bool timedStep = step != EFCCALIB_VALIDATING && step != EFCCALIB_FINISH &&
                           step != EFCCALIB_CANCEL && step != EFCCALIB_ABORT;
    if (timedStep && m_worker.Running()) {
        error = calibration::StepBusyText();
        return -1;
    }
    switch (step) {
    case EFCCALIB_IDLE: {
        Trace(_T("[EFC Calibration] Ready to Start ....\n"));
        if (const int result = CCoreInterface::SetActivityToController(kEFCCalibrationActivity, error);
            result != 0) {
            return result;
        }
        if (m_progress.Get().nCalibStep != EFCCALIB_IDLE) {
            // A calibration already under way is kept: the empty change republishes the block as
            // it is, and the points stay untouched.
            m_progress.Update([](EpcEfcCalibStatusData&) {});
            return 0;
        }
        {
            std::lock_guard held(m_lock);
            for (std::size_t i = 0; i < m_points.size(); ++i) {
                m_points[i] = Point{kSetFlows[i], 0, 0.0F};
            }
            // With the flag at 0, the next GetEFCCalibLastError call sets the value type back to
            // 0.
            m_safeState = 0;
            m_lastError.Empty();
        }
        m_progress.Update([](EpcEfcCalibStatusData& block) {
            block.nError = 0;
            block.nStepRunning = 0;
        });
        SetChamber2Select(0);
        return 0;
    }
    case EFCCALIB_SETTLING_F0: {
        Trace(_T("[EFC Calibration] Started and Equilibrating ....\n"));
        // The block is set before the thread starts, because the worker raises nCalibStep from the
        // value it finds there.
        m_progress.Update([](EpcEfcCalibStatusData& block) {
            block.nCalibStep = EFCCALIB_SETTLING_F0;
            block.nError = 0;
            block.byReadingCount = 0;
            block.nLastReading = 0;
            block.fStepValue2 = 0.0F;
            block.fStepValue1 = kSetFlows[0];
            block.nStepRunning = 1;
        });
        return StartThread(_T("SetF1FlowEquilibrate"), 4205, 4206,
                           &CEFCCalibrationHandler::SetF1FlowEquilibrate, error);
    }
    case EFCCALIB_MEASURED_F0:
    case EFCCALIB_MEASURED_F1: {
        const int point = step == EFCCALIB_MEASURED_F0 ? 0 : 1;
        if (step == EFCCALIB_MEASURED_F0) {
            m_progress.SetStep(EFCCALIB_MEASURED_F0, 1);
        }
        // Returns 0 because the failure is already in the progress block; the worker is not
        // started, so the step does not move on.
        if (!TakeMeasurement(point, value, point == 0 ? EFCCALIB_SETTLING_F1 : EFCCALIB_SETTLING_F2, error)) {
            return 0;
        }
        return StartThread(_T("WaitForEquilibrateFlowRate"), 4207, 4208,
                           &CEFCCalibrationHandler::WaitForEquilibrateFlowRate, error);
    }
    case EFCCALIB_SETTLING_F1:
    case EFCCALIB_SETTLING_F2: {
        // ReadADCValues picks its point from the published step number, so each settling step must
        // be directly followed by its averaging step in the enum.
        const int next = step + 1;
        m_progress.Update([next](EpcEfcCalibStatusData& block) {
            block.nCalibStep = next;
            block.nStepRunning = 1;
        });
        return StartThread(_T("ReadADCValues"), 4209, 4210, &CEFCCalibrationHandler::ReadADCValues, error);
    }
    case EFCCALIB_AVERAGING_F1:
    case EFCCALIB_AVERAGING_F2: {
        const int next = step + 1;
        m_progress.Update([next](EpcEfcCalibStatusData& block) {
            block.nCalibStep = next;
            block.nStepRunning = 0;
        });
        return 0;
    }
    case EFCCALIB_MEASURED_F2: {
        if (!IsUsableReading(value, error)) {
            return 0;
        }
        std::array<Point, 3> points{};
        {
            std::lock_guard held(m_lock);
            m_points[2].measured = value * 10.0F;
            // The comparison works on a copy, so m_lock is free again when Fail takes it.
            points = m_points;
        }
        const auto same = [](float a, float b) { return std::fabs(a - b) <= kSameMeasurement; };
        // The differences between the measured flows are divisors in ComputeConstants, so equal
        // flows are refused first. Readings of 30.0 and 30.0005 become 300.0 and 300.005, differ
        // by less than 0.01 and count as the same.
        if (same(points[0].measured, points[1].measured) || same(points[0].measured, points[2].measured) ||
            same(points[1].measured, points[2].measured)) {
            error = Text(kSameReadingsText);
            Fail(error);
            return 0;
        }
        m_progress.SetStep(EFCCALIB_CONSTANTS_WRITTEN, 1);
        // Runs on the calling thread, so this request returns after the board has been written.
        WriteConstants();
        return 0;
    }
    // Here value is the flow to validate. It is checked against the register range before it is
    // sent, then the worker streams the actual flow until the validating step stops it.
    case EFCCALIB_CONSTANTS_WRITTEN: {
        const float shown = std::isfinite(value) ? value : 0.0F;
        m_progress.Update([shown](EpcEfcCalibStatusData& block) { block.fStepValue2 = shown; });
        CString details;
        if (!calibration::FitsRegister(value, 10.0F)) {
            SetFlowFailed(value, details);
            return 0;
        }
        if (CHardware::GetInstance()->SetEFCSetpoint(value, details) != 0) {
            SetFlowFailed(value, details);
            return 0;
        }
        if (CHardware::GetInstance()->WriteEFCFlowSetpointStatus(details) != 0) {
            Fail(details);
            return 0;
        }
        m_progress.Update([](EpcEfcCalibStatusData& block) {
            block.nCalibStep = EFCCALIB_VALIDATING;
            block.nError = 0;
            block.nStepRunning = 1;
        });
        // Must be set before the thread starts, because ReadCurrentFlow ends at once when it does
        // not find 1.
        m_streaming.store(1);
        return StartThread(_T("ReadCurrentFlow"), 0, 0, &CEFCCalibrationHandler::ReadCurrentFlow, error);
    }
    case EFCCALIB_VALIDATING:
        m_streaming.store(0);
        // The stream sleeps one second per round, so five seconds give it time to see the cleared
        // flag before the step changes.
        m_worker.Wait(kStreamStopWaitMs);
        // A flag other than 0 goes back for another validation flow; 0 moves to the finish step,
        // which the finish request below needs before it restores the configuration.
        m_progress.SetStep(flag != 0 ? EFCCALIB_CONSTANTS_WRITTEN : EFCCALIB_FINISH, 0);
        return 0;
    case EFCCALIB_FINISH:
    case EFCCALIB_CANCEL:
    case EFCCALIB_ABORT: {
        m_streaming.store(0);
        m_worker.Wait(kStreamStopWaitMs);
        SetChamber2Select(1);
        if (step == EFCCALIB_CANCEL) {
            Trace(_T("[EFC Calibration] Cancelled ....\n"));
            ResetEFCDefaults(CString(), mode, ignored);
        }
        // A finish request restores the configuration only if the progress has reached the finish
        // step, through validation or an acknowledged error. Cancel restores from any step, and
        // abort goes to idle without restoring.
        if (step == EFCCALIB_CANCEL ||
            (step == EFCCALIB_FINISH && m_progress.Get().nCalibStep == EFCCALIB_FINISH)) {
            m_progress.SetStep(EFCCALIB_FINISH, 1);
            calibration::RestoreConfiguration(_T("[EFC Calibration]"), error);
            m_progress.SetStep(EFCCALIB_IDLE, 0);
        } else if (step == EFCCALIB_ABORT) {
            m_progress.SetStep(EFCCALIB_IDLE, 0);
        }
        if (step == EFCCALIB_CANCEL) {
            Trace(_T("[EFC Calibration] Ends after cancellation!!\n"));
        }
        // Uses the throwaway text, so a message from the restore stays in error for the caller.
        return CCoreInterface::ResetActivityToController(kEFCCalibrationActivity, ignored);
    }
    default:
        return 0;
    }
}

void CEFCCalibrationHandler::WriteConstants() {
    std::array<Point, 3> points{};
    {
        std::lock_guard held(m_lock);
        points = m_points;
    }
    Constants constants;
    if (!ComputeConstants(points, constants)) {
        CString where;
        where.Format(Text(kWherePointsText), static_cast<double>(points[0].setFlow),
                     static_cast<double>(points[1].setFlow), static_cast<double>(points[2].setFlow));
        CString counts;
        counts.Format(Text(kAndCountsText), static_cast<double>(points[0].setFlow),
                      static_cast<double>(points[1].setFlow), static_cast<double>(points[2].setFlow));
        Fail(CString(_T("Value of the expression \"(F1 x ADC1 - F0 x ADC0)/( F1 - F0)\" and  \"(F2 x ADC2 - ")
                     _T("F0 x ADC0)/(F2 - F0)\" are same.\n")) +
             where + counts);
        return;
    }
    CString text;
    CHardware* board = CHardware::GetInstance();
    // The constants go out as raw bit patterns, so an infinity or NaN would reach the board
    // unnoticed without this check.
    if (!std::isfinite(constants.a0) || !std::isfinite(constants.a1) || !std::isfinite(constants.a2)) {
        Fail(Text(kSameReadingsText));
        return;
    }
    // bit_cast keeps the float's bits instead of converting its value: 1.0F is sent as 0x3F800000,
    // not as 1.
    if (board->WriteCalibrationConstants(std::bit_cast<DWORD>(constants.a0),
                                         std::bit_cast<DWORD>(constants.a1),
                                         std::bit_cast<DWORD>(constants.a2), text) != 0) {
        Fail(text);
        return;
    }
    CString details;
    // Takes back the value type 1 that SetF1FlowEquilibrate set for the raw readings.
    if (board->SetEPCEFCValueType(-1, 0, details) != 0) {
        text.Format(Text(kFlowModeText), details);
        Fail(text);
        return;
    }
    m_progress.Update([](EpcEfcCalibStatusData& block) {
        block.nError = 0;
        block.nStepRunning = 0;
    });
}

int CEFCCalibrationHandler::GetEFCCalibCurrentState(EFCCALIB_STEP& step) {
    step = static_cast<EFCCALIB_STEP>(m_progress.Get().nCalibStep);
    return 0;
}

// More than a getter: it also sets the value type back and acknowledges a pending error. The value
// type is tried again on each call until it succeeds once, and a failure is appended to the
// returned text.
int CEFCCalibrationHandler::GetEFCCalibLastError(CString& error) {
    {
        std::lock_guard held(m_lock);
        error = m_lastError;
        if (m_safeState == 0) {
            CString details;
            if (CHardware::GetInstance()->SetEPCEFCValueType(-1, 0, details) == 0) {
                m_safeState = 1;
            } else {
                error += _T("\n") + Text(kAnalogResetText) + details + _T("\n");
            }
        }
    }
    if (m_progress.Get().nError == 1) {
        // Acknowledging moves the calibration to the finish step, so the next finish request
        // restores the configuration.
        m_progress.Update([](EpcEfcCalibStatusData& block) {
            block.nCalibStep = EFCCALIB_FINISH;
            block.nError = 0;
            block.nStepRunning = 0;
        });
    }
    return 0;
}

// Sends the reset for the given gas mode, then turns an attached EFC back on at the standby flow.
// Without an EFC, or when the query fails, it ends with 0 and leaves the set point alone.
int CEFCCalibrationHandler::ResetEFCDefaults(CString /*user*/, EFC_CARRIER_GAS_MODE mode, CString& error) {
    CHardware* board = CHardware::GetInstance();
    board->ResetEFCDefaults(mode, error);
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        error = Text(kNoConfigText);
        return -1;
    }
    Trace(_T("Verifying if EFC is attached ...\n "));
    BOOL attached = FALSE;
    CString details;
    if (board->IsEFCAttached(attached, details) != 0) {
        Trace(_T("[EFC Calibration] ERROR: Failed to verify if EFC is attached ...\n "));
        attached = FALSE;
    }
    if (attached == FALSE) {
        return 0;
    }
    Trace(_T("[EFC Calibration] EFC is attached ... Enabling EFC\n "));
    if (const int result = board->EnableEFC(TRUE, details); result != 0) {
        error = Text(kEFCStatusText);
        return result;
    }
    const int result = board->SetEFCSetpoint(config.m_fStandbyFlowrate, details);
    if (result != 0) {
        error = Text(kStandbyFlowText) + details;
    }
    return result;
}

// First part of the worker's run for point 0: it sets the flow, switches the value type to 1 for
// raw readings, then settles and averages on the same thread. A failure in either board call ends
// the run before settling starts.
void CEFCCalibrationHandler::SetF1FlowEquilibrate() {
    CString details;
    if (CHardware::GetInstance()->SetEFCSetpoint(kSetFlows[0], details) != 0) {
        SetFlowFailed(kSetFlows[0], details);
        return;
    }
    details.Empty();
    if (CHardware::GetInstance()->SetEPCEFCValueType(-1, 1, details) != 0) {
        CString text;
        text.Format(Text(kADCModeText), details);
        Fail(text);
        return;
    }
    WaitForEquilibrateFlowRate();
}

void CEFCCalibrationHandler::WaitForEquilibrateFlowRate() {
    m_progress.Update([](EpcEfcCalibStatusData& block) { block.byReadingCount = 0; });
    platform::Clock::Sleep(1000);
    calibration::Equilibrate(m_progress, kSettleMs);
    m_progress.Update([](EpcEfcCalibStatusData& block) {
        block.nStepRunning = 0;
        block.byReadingCount = 0;
        // Must come before ReadADCValues, which finds its point through the step number.
        ++block.nCalibStep;
    });
    ReadADCValues();
}

// Averages up to kSamples raw readings for the current point. Failed reads are not counted but use
// up time, so at the limit the mean may rest on fewer readings.
void CEFCCalibrationHandler::ReadADCValues() {
    const int point = PointOfStep(m_progress.Get().nCalibStep);
    float setFlow = 0.0F;
    {
        std::lock_guard held(m_lock);
        setFlow = m_points[static_cast<std::size_t>(point)].setFlow;
    }
    const DWORD start = platform::Clock::GetTickCount();
    unsigned long sum = 0;
    int count = 0;
    while (count < kSamples && platform::Clock::GetTickCount() - start <= kAveragingLimitMs) {
        WORD counts = 0;
        CString text;
        if (CHardware::GetInstance()->ReadEFCFlowRaw(counts, text) == 0) {
            sum += counts;
            ++count;
            m_progress.Update([&](EpcEfcCalibStatusData& block) {
                block.nLastReading = counts;
                block.fStepValue1 = setFlow;
                block.nStepRunning = 1;
                ++block.byReadingCount;
            });
        }
        if (count < kSamples) {
            platform::Clock::Sleep(1000);
        }
    }
    // Without a single good reading there is nothing to average, and the division below would be
    // by zero.
    if (count == 0) {
        CString text;
        text.Format(Text(kNoCountsText), static_cast<double>(setFlow));
        Fail(text);
        return;
    }
    // Integer division drops the fraction: 1000, 1001 and 1001 add up to 3002 and give 1000. A
    // mean of WORD readings fits a WORD again.
    const auto mean = static_cast<WORD>(sum / static_cast<unsigned long>(count));
    {
        std::lock_guard held(m_lock);
        m_points[static_cast<std::size_t>(point)].counts = mean;
    }
    // The mean and the next step go out in one update, so a reader does not see the new step with
    // an old reading.
    m_progress.Update([&](EpcEfcCalibStatusData& block) {
        block.fStepValue1 = setFlow;
        block.byReadingCount = kSamples;
        block.nLastReading = mean;
        ++block.nCalibStep;
        block.nStepRunning = 0;
    });
}

void CEFCCalibrationHandler::ReadCurrentFlow() {
    while (m_streaming.load() == 1) {
        platform::Clock::Sleep(1000);
        float flow = 0.0F;
        // The flag is checked again after the sleep, so a stop during the pause prevents one more
        // read. A failed read leaves the last flow on display.
        if (m_streaming.load() == 1 && CHardware::GetInstance()->GetEFCFlowRateCurrentValue(flow) == 0) {
            m_progress.Update([flow](EpcEfcCalibStatusData& block) {
                block.fStepValue1 = flow;
                block.nStepRunning = 0;
            });
        }
    }
}
