/*
 * Turns panel requests into the steps of a pressure calibration. Requests that start work are
 * refused while a step thread runs; otherwise they move the progress block on and leave the timed
 * part to a thread, which advances the block itself or reports through Fail. The means from the
 * two sampling passes wait in members until the gauge reading arrives, then become the constants
 * that a further thread writes to the board. Finish, cancel and abort stop the streaming loop,
 * wait for the thread and give the controller activity back.
 */
#include "analyzer_engine/maintenance/epc_calibration_handler.h"

#include <bit>
#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/maintenance/calibration_restore.h"
#include "analyzer_engine/maintenance/maintenance_wait.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kEPCCalibrationActivity = 41;
constexpr float kPressurePsi = 25.0F;
// Set point the board is left with when a validation is stopped.
constexpr float kHoldPsi = 1.0F;
constexpr DWORD kStartWaitMs = 2000;
constexpr DWORD kEquilibrateMs = 20000;
// Thirty samples a second apart take about 30 s, so this leaves some 20 s for failed reads before
// a pass ends with fewer.
constexpr DWORD kSamplingLimitMs = 50000;
// Longer than the 1 s sleep the streaming loop may be in when its flag is cleared.
constexpr DWORD kStreamStopWaitMs = 5000;

constexpr UINT kGasOffFailedText = 2175;
constexpr UINT kEPCOnlyFailedText = 2174;
constexpr UINT kNoSampleAt0Text = 2152;
constexpr UINT kNoSampleAt25Text = 2153;
constexpr UINT kSameOffsetText = 2237;
constexpr UINT kValidationSetPointText = 2129;
constexpr UINT kAnalogResetText = 2149;
constexpr UINT kValveResetText = 2148;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// Bank B settings (B0, B1, B2, B5, B6).
int SetGasValves(int sparge, int epcDisabled, int efcDisabled, CString& text) {
    return CHardware::GetInstance()->SetValveBStates(sparge, 0, 0, -1, -1, epcDisabled, efcDisabled, -1,
                                                     text);
}
int GasOff(CString& text) {
    return SetGasValves(0, 1, 1, text);
}
int EPCOnly(CString& text) {
    return SetGasValves(0, 0, 1, text);
}
int EPCAndEFCOn(CString& text) {
    return SetGasValves(0, 0, 0, text);
}

} // namespace

// The handler is never deleted, so a step thread still running at process exit does not meet a
// destroyed object.
CEPCCalibrationHandler* CEPCCalibrationHandler::GetInstance() {
    static CEPCCalibrationHandler* handler = new CEPCCalibrationHandler();
    return handler;
}

// Fits a line giving hundredths of a psi from counts, with meanAt0 mapped to 0 and meanAt25 to the
// gauge reading. Means of 1000 and 6000 with a gauge at 25.0 give slope 2500 / 5000 = 0.5 and
// offset -500, and 6000 * 0.5 - 500 is 2500 again. The means must differ, as the slope divides by
// their difference.
void CEPCCalibrationHandler::ComputeConstants(int meanAt0, int meanAt25, float gauge, float& offset,
                                              float& slope) {
    const float hundredths = gauge * 100.0F;
    slope = static_cast<float>(static_cast<double>(hundredths) / static_cast<double>(meanAt25 - meanAt0));
    offset = -(static_cast<float>(meanAt0) * slope);
}

// Callers mark the step as running beforehand, so a thread that does not start must go through
// Fail, which clears nStepRunning again.
int CEPCCalibrationHandler::StartThread(const CString& name, void (CEPCCalibrationHandler::*body)(),
                                        CString& error) {
    if (!m_worker.Start(
            _T("CEPCCalibrationHandler::ThreadProc") + name, false, 0, 0, [this, body] { (this->*body)(); },
            error)) {
        Fail(error);
        return -1;
    }
    return 0;
}

// Stores the text before raising nError, so a caller that sees the flag finds the matching text.
// The step number stays where the failure happened until GetEPCCalibLastError moves it to finish.
void CEPCCalibrationHandler::Fail(const CString& text) {
    {
        std::lock_guard held(m_lock);
        m_lastError = text;
    }
    m_progress.Update([](EpcEfcCalibStatusData& block) {
        block.nError = 1;
        block.nStepRunning = 0;
    });
}

// A result of 0 after a thread start means only that the thread was started; what fails in it
// later shows in nError and GetEPCCalibLastError. The value is the gauge reading for
// EPCCALIB_25PSI_DONE and the set point to try for EPCCALIB_CONSTANTS_WRITTEN; flag matters only
// to EPCCALIB_VALIDATING.
int CEPCCalibrationHandler::ExecuteEPCCalibrationStep(CString /*user*/, EPCCALIB_STEP step, CString& error,
                                                      int flag, float value, float /*unused*/) {
    CString ignored;
    switch (step) {
    case EPCCALIB_IDLE: {
        if (m_worker.Running()) {
            error = calibration::StepBusyText();
            return -1;
        }
        m_progress.Reload();
        // The activity is claimed before the members are cleared, so a refusal leaves the samples,
        // constants and last error of the previous run in place.
        if (const int result = CCoreInterface::SetActivityToController(kEPCCalibrationActivity, error);
            result != 0) {
            return result;
        }
        {
            std::lock_guard held(m_lock);
            m_lastError.Empty();
            m_samplesAt0.fill(0);
            m_samplesAt25.fill(0);
            m_meanAt0 = 0;
            m_meanAt25 = 0;
            m_offset = 0.0F;
            m_slope = 0.0F;
            m_safeState = 0;
        }
        m_streaming.store(0);
        m_progress.SetStep(EPCCALIB_STARTED, 0);
        return 0;
    }
    case EPCCALIB_STARTED:
        if (m_worker.Running()) {
            error = calibration::StepBusyText();
            return -1;
        }
        {
            std::lock_guard held(m_lock);
            // Makes the next GetEPCCalibLastError put the value type and the valves back again.
            m_safeState = 0;
        }
        m_progress.SetStep(EPCCALIB_GAS_DISCONNECTED, 1);
        return StartThread(_T("StepStartEPCCalibration"), &CEPCCalibrationHandler::StepStartEPCCalibration,
                           error);
    case EPCCALIB_GAS_DISCONNECTED:
    case EPCCALIB_READY_AT_0PSIG:
    case EPCCALIB_0PSIG_DONE:
    case EPCCALIB_DISCONNECT_GAUGE: {
        if (m_worker.Running()) {
            error = calibration::StepBusyText();
            return -1;
        }
        // The step number to show while the thread works, and the thread's body. A request of 103
        // shows 104 during equilibration; its thread then goes on to 105 and 106 by itself.
        struct Plan {
            int step;
            LPCTSTR name;
            void (CEPCCalibrationHandler::*body)();
        };
        const Plan plan =
            step == EPCCALIB_GAS_DISCONNECTED
                ? Plan{102, _T("StepDisconnectGas"), &CEPCCalibrationHandler::StepDisconnectGas}
            : step == EPCCALIB_READY_AT_0PSIG
                ? Plan{104, _T("StepEquilibrateAtPsig0"), &CEPCCalibrationHandler::StepEquilibrateAtPsig0}
            : step == EPCCALIB_0PSIG_DONE
                ? Plan{106, _T("StepPsigMeasurementDone0"), &CEPCCalibrationHandler::StepPsigMeasurementDone0}
                : Plan{112, _T("StepDisconnectPressureGauge"),
                       &CEPCCalibrationHandler::StepDisconnectPressureGauge};
        m_progress.SetStep(plan.step, 1);
        return StartThread(plan.name, plan.body, error);
    }
    case EPCCALIB_25PSI_DONE: {
        if (m_worker.Running()) {
            error = calibration::StepBusyText();
            return -1;
        }
        m_progress.SetStep(EPCCALIB_25PSI_DONE, 1);
        int meanAt0 = 0;
        int meanAt25 = 0;
        {
            std::lock_guard held(m_lock);
            meanAt0 = m_meanAt0;
            meanAt25 = m_meanAt25;
        }
        // A reading that is no pressure would write constants that are none.
        if (!calibration::IsUsableMeasurement(value)) {
            error.Format(_T("Invalid gauge reading %f psig."), static_cast<double>(value));
            Fail(error);
            return -1;
        }
        // Equal means have no slope, so this must come before ComputeConstants divides by their
        // difference.
        if (meanAt0 == meanAt25) {
            error = Text(kSameOffsetText);
            Fail(error);
            return -1;
        }
        {
            // The constants are stored before the thread starts, because it takes them from the
            // members.
            std::lock_guard held(m_lock);
            ComputeConstants(meanAt0, meanAt25, value, m_offset, m_slope);
        }
        m_progress.SetStep(EPCCALIB_CONSTANTS_WRITTEN, 1);
        return StartThread(_T("StepUpdateEPCConstantAndResetToPsig"),
                           &CEPCCalibrationHandler::StepUpdateEPCConstantAndResetToPsig, error);
    }
    case EPCCALIB_CONSTANTS_WRITTEN: {
        if (m_worker.Running()) {
            error = calibration::StepBusyText();
            return -1;
        }
        m_progress.SetStep(EPCCALIB_CONSTANTS_WRITTEN, 1);
        CString details;
        // The range check comes first, so a value that fails it is not sent to the board.
        if (!calibration::FitsRegister(value, 100.0F) ||
            CHardware::GetInstance()->SetEPCSetpoint(value, details) != 0) {
            error = Text(kValidationSetPointText);
            Fail(error);
            // NaN or infinity is shown as 0 in the progress block.
            const float shown = std::isfinite(value) ? value : 0.0F;
            m_progress.Update([shown](EpcEfcCalibStatusData& block) { block.fStepValue2 = shown; });
            return 0;
        }
        m_progress.Update([value](EpcEfcCalibStatusData& block) { block.fStepValue2 = value; });
        // Set before the thread starts, since its loop ends as soon as it finds anything but 1.
        m_streaming.store(1);
        return StartThread(_T("StepReadInputPressureSetPoint"),
                           &CEPCCalibrationHandler::StepReadInputPressureSetPoint, error);
    }
    case EPCCALIB_VALIDATING: {
        // The loop ends only through this flag, so it is cleared before the wait. A nonzero flag
        // then goes back for another set point; zero goes on to disconnecting the gauge.
        m_streaming.store(0);
        m_worker.Wait(kStreamStopWaitMs);
        m_progress.SetStep(flag != 0 ? EPCCALIB_CONSTANTS_WRITTEN : EPCCALIB_DISCONNECT_GAUGE, 0);
        return CHardware::GetInstance()->SetEPCSetpoint(kHoldPsi, error);
    }
    case EPCCALIB_FINISH:
    case EPCCALIB_CANCEL:
    case EPCCALIB_ABORT: {
        m_streaming.store(0);
        m_worker.Wait(kStreamStopWaitMs);
        if (step == EPCCALIB_CANCEL) {
            TOCGenUtil::WriteToDebugFile(_T("[EPC Calibration] Cancelled ....\n"));
            CHardware::GetInstance()->ResetEPCDefaults(ignored);
        }
        m_progress.SetStep(EPCCALIB_FINISH, 1);
        // An abort leaves the configuration as it is; finish and cancel restore it.
        if (step != EPCCALIB_ABORT) {
            RestoreConfiguration(error);
        }
        m_progress.SetStep(EPCCALIB_IDLE, 0);
        if (step == EPCCALIB_CANCEL) {
            TOCGenUtil::WriteToDebugFile(_T("[EPC Calibration] Ends after cancellation!!\n"));
        }
        // The text of this call goes to ignored, so it does not overwrite what the restore left in
        // error.
        return CCoreInterface::ResetActivityToController(kEPCCalibrationActivity, ignored);
    }
    // Steps that the threads pass through on their own, such as 104 or 108, do nothing when they
    // arrive as requests.
    default:
        return 0;
    }
}

int CEPCCalibrationHandler::RestoreConfiguration(CString& error) {
    return calibration::RestoreConfiguration(_T("[EPC Calibration]"), error);
}

int CEPCCalibrationHandler::GetEPCCalibCurrentState(EPCCALIB_STEP& step) {
    step = static_cast<EPCCALIB_STEP>(m_progress.Get().nCalibStep);
    return 0;
}

// More than a getter: it also brings the board back to value type 0 with EPC and EFC enabled, and
// closes a failed calibration. The lock is held across the board calls, so two callers cannot do
// this at once. Until both calls succeed m_safeState stays 0 and the next call tries again.
int CEPCCalibrationHandler::GetEPCCalibLastError(CString& error) {
    std::unique_lock held(m_lock);
    error = m_lastError;
    if (m_safeState == 0) {
        CHardware* board = CHardware::GetInstance();
        CString modeDetails;
        CString valveDetails;
        const bool modeOk = board->SetEPCEFCValueType(0, -1, modeDetails) == 0;
        const bool valvesOk = EPCAndEFCOn(valveDetails) == 0;
        if (modeOk && valvesOk) {
            m_safeState = 1;
        } else {
            // Added to the caller's copy only; m_lastError keeps the original failure.
            error += _T("\n");
            if (!modeOk) {
                error += Text(kAnalogResetText) + modeDetails + _T("\n");
            }
            if (!valvesOk) {
                error += Text(kValveResetText);
            }
        }
    }
    held.unlock();
    // The failure has now been handed over, so the step moves to finish and nError is cleared; a
    // second call changes nothing here.
    if (m_progress.Get().nError == 1) {
        m_progress.Update([](EpcEfcCalibStatusData& block) {
            block.nCalibStep = EPCCALIB_FINISH;
            block.nError = 0;
            block.nStepRunning = 0;
        });
    }
    return 0;
}

int CEPCCalibrationHandler::ResetEPCDefaults(CString /*user*/, CString& error) {
    return CHardware::GetInstance()->ResetEPCDefaults(error);
}

void CEPCCalibrationHandler::StepStartEPCCalibration() {
    CString text;
    CHardware::GetInstance()->SetEPCSetpoint(0.0F, text);
    maintenance::Wait(kStartWaitMs);
    m_progress.SetStep(EPCCALIB_GAS_DISCONNECTED, 0);
}

void CEPCCalibrationHandler::StepDisconnectGas() {
    CString text;
    if (GasOff(text) != 0) {
        Fail(Text(kGasOffFailedText));
        return;
    }
    // Value type 1 stays in force for both sampling passes; StepUpdateEPCConstantAndResetToPsig
    // sets it back to 0 once the constants are written.
    if (CHardware::GetInstance()->SetEPCEFCValueType(1, -1, text) != 0) {
        Fail(text);
        return;
    }
    m_progress.SetStep(EPCCALIB_READY_AT_0PSIG, 0);
}

// A failed read costs a second but is not counted, so the mean covers only good readings: 28 of
// them are divided by 28, and the last two table entries stay 0.
bool CEPCCalibrationHandler::Sample(std::array<int, kSamples>& table, int& mean) {
    m_progress.Update([](EpcEfcCalibStatusData& block) { block.byReadingCount = 0; });
    platform::Clock::Sleep(1000);
    const DWORD start = platform::Clock::GetTickCount();
    std::array<int, kSamples> taken{};
    int count = 0;
    long long sum = 0;
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 4294967000
    // to 704 is 1000 ms.
    while (count < kSamples && platform::Clock::GetTickCount() - start <= kSamplingLimitMs) {
        WORD counts = 0;
        CString text;
        if (CHardware::GetInstance()->ReadEPCPressureRaw(counts, text) == 0) {
            taken[static_cast<std::size_t>(count)] = counts;
            ++count;
            sum += counts;
            m_progress.Update([&](EpcEfcCalibStatusData& block) {
                block.nLastReading = counts;
                block.nStepRunning = 1;
                ++block.byReadingCount;
            });
        }
        if (count < kSamples) {
            platform::Clock::Sleep(1000);
        }
    }
    {
        // The pass fills a local table, so the lock is not held through the sleeps and board
        // reads.
        std::lock_guard held(m_lock);
        table = taken;
    }
    if (count == 0) {
        return false;
    }
    mean = static_cast<int>(sum / count);
    return true;
}

void CEPCCalibrationHandler::SampleAndFinish(std::array<int, kSamples>& table, int& kept, UINT noSampleText,
                                             EPCCALIB_STEP doneStep) {
    int mean = 0;
    if (!Sample(table, mean)) {
        Fail(Text(noSampleText));
        return;
    }
    {
        // The mean is stored before the block shows the done step, because the next request may
        // use it at once.
        std::lock_guard held(m_lock);
        kept = mean;
    }
    m_progress.Update([mean, doneStep](EpcEfcCalibStatusData& block) {
        block.nCalibStep = doneStep;
        block.nLastReading = mean;
        block.nStepRunning = 0;
        block.byReadingCount = 0;
    });
}

// Relies on StepDisconnectGas having disabled both controllers and set the value type; it sets
// neither itself.
void CEPCCalibrationHandler::StepEquilibrateAtPsig0() {
    m_progress.Update([](EpcEfcCalibStatusData& block) { block.byReadingCount = 0; });
    calibration::Equilibrate(m_progress, kEquilibrateMs);
    m_progress.SetStep(EPCCALIB_SAMPLING_AT_0PSIG, 1);
    SampleAndFinish(m_samplesAt0, m_meanAt0, kNoSampleAt0Text, EPCCALIB_0PSIG_DONE);
}

// Runs through to the second mean without another request: 106 while valves and set point are set,
// 107 equilibrating, 108 sampling, 109 when done.
void CEPCCalibrationHandler::StepPsigMeasurementDone0() {
    CString text;
    if (EPCOnly(text) != 0) {
        Fail(Text(kEPCOnlyFailedText));
        return;
    }
    if (CHardware::GetInstance()->SetEPCSetpoint(kPressurePsi, text) != 0) {
        Fail(text);
        return;
    }
    m_progress.SetStep(EPCCALIB_EQUILIBRATING_AT_25PSI, 1);
    platform::Clock::Sleep(1000);
    calibration::Equilibrate(m_progress, kEquilibrateMs);
    m_progress.SetStep(EPCCALIB_SAMPLING_AT_25PSI, 0);
    SampleAndFinish(m_samplesAt25, m_meanAt25, kNoSampleAt25Text, EPCCALIB_25PSI_DONE);
}

void CEPCCalibrationHandler::StepUpdateEPCConstantAndResetToPsig() {
    float offset = 0.0F;
    float slope = 0.0F;
    {
        std::lock_guard held(m_lock);
        offset = m_offset;
        slope = m_slope;
    }
    CString text;
    // The board gets the bit patterns of the floats, not rounded integers: 0.5 goes out as
    // 0x3F000000.
    if (CHardware::GetInstance()->WriteEPCOffsetAndSlope(std::bit_cast<DWORD>(offset),
                                                         std::bit_cast<DWORD>(slope), text) != 0) {
        Fail(text);
        return;
    }
    // Done only after the constants are written. If the write fails, value type 1 remains until
    // GetEPCCalibLastError resets it.
    if (CHardware::GetInstance()->SetEPCEFCValueType(0, -1, text) != 0) {
        Fail(text);
        return;
    }
    m_progress.SetStep(EPCCALIB_CONSTANTS_WRITTEN, 0);
}

void CEPCCalibrationHandler::StepReadInputPressureSetPoint() {
    CString text;
    if (CHardware::GetInstance()->WriteEPCPressureSetpointStatus(text) != 0) {
        Fail(text);
        return;
    }
    // nStepRunning goes to 0 although the thread lives on, so the panel can act during validation.
    // Requests that check the worker still get the busy text until the loop is stopped.
    m_progress.Update([](EpcEfcCalibStatusData& block) {
        block.nCalibStep = EPCCALIB_VALIDATING;
        block.nStepRunning = 0;
    });
    while (m_streaming.load() == 1) {
        platform::Clock::Sleep(1000);
        float pressure = 0.0F;
        // The flag is tested again after the sleep, so a stop during it prevents a further read. A
        // failed read leaves the last pressure showing.
        if (m_streaming.load() == 1 && CHardware::GetInstance()->GetEPCPressureCurrentValue(pressure) == 0) {
            m_progress.Update([pressure](EpcEfcCalibStatusData& block) { block.fStepValue1 = pressure; });
        }
    }
}

void CEPCCalibrationHandler::StepDisconnectPressureGauge() {
    CString text;
    if (GasOff(text) != 0) {
        Fail(Text(kGasOffFailedText));
        return;
    }
    // Finish is shown as running until both controllers are enabled again. The configuration is
    // restored by the finish request, not here.
    m_progress.SetStep(EPCCALIB_FINISH, 1);
    if (EPCAndEFCOn(text) != 0) {
        Fail(Text(kGasOffFailedText));
        return;
    }
    m_progress.Update([](EpcEfcCalibStatusData& block) {
        block.nCalibStep = EPCCALIB_FINISH;
        block.nStepRunning = 0;
    });
}
