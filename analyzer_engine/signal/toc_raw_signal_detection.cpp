// A CO2 detection in progress: the points the NDIR reader hands in, the
// detection state's wait for the peak end and the CRDS states' wait for the
// return to the baseline.
#include <exception>

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kDetectTCState = 37;
constexpr int kDetectTNbState = 39;
// The tail of the signal collected after the peak end.
constexpr DWORD kTailMs = 10000;

void Trace(const TCHAR* text) {
    TOCGenUtil::WriteToDebugFile(CString(text));
}

CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

} // namespace

// Looks at both state machines because they share this handler: one of them in either detect state
// is enough for 1.
int CTOCRawSignalDataHandler::AlternateWindowsApply() {
    if (CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode() != OXIDATION_MODE_COMBUSTION) {
        return 0;
    }
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    for (const int id : {1, 2}) {
        const CStateMachine1* machine = controller->GetStateMachine(id);
        // A missing machine or one without a current state is passed over, not treated as an
        // error.
        const CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
        if (state != nullptr && (state->GetStateID() == kDetectTCState || state->GetStateID() == kDetectTNbState)) {
            return 1;
        }
    }
    return 0;
}

// An abort, a time-out and a normal end all come here, so it can run more than once for one
// detection. A null status still clears the machine's marker.
void CTOCRawSignalDataHandler::ClearDetectionMarkers(CTOCStatusStruct* status) {
    if (CStateMachine1* machine = m_pStateMachine.load()) {
        machine->SetCO2DetectorMode(0);
    }
    if (status != nullptr) {
        status->SetCO2DetectorMode(0);
    }
}

// Runs on the reader's thread and holds the detection lock throughout, so the end of
// ProcessPeakData cannot fall into the middle of a point.
int CTOCRawSignalDataHandler::AddDataPoint(unsigned short signal, CTOCStatusStruct* status) {
    CSingleLock lock(&m_csDetection, TRUE);
    if (m_bDetectionState.load() == 0) {
        Trace(_T("CTOCRawSignalDataHandler::AddDataPoint - Not in DETECT State\n"));
        return 1;
    }
    // The result is not used: with a full buffer the point is not stored, yet num_of_pts still
    // goes up.
    m_pSignalBuffer->AddData(signal);
    ++num_of_pts;

    if (m_pStateMachine.load() != nullptr && RunFlags::systemAbort.load()) {
        Trace(_T("CTOCRawSignalDataHandler::AddDataPoint - Signalling to stop peak detection since ABORT ")
              _T("requested\n"));
        // Later points are refused from here on, while the current one still passes through the
        // steps below. The three events are set so that no wait on them runs to its time-out.
        // ProcessPeakData then sees a signalled event and returns 0, as after a peak end.
        m_bDetectionState = 0;
        ClearDetectionMarkers(status);
        m_eventCO2PeakFound.Set();
        m_eventPeakStartFound.Set();
        m_eventCRDSPeakEnd.Set();
    }
    // Points that arrive before ProcessPeakData has started are stored and counted but do not
    // trigger integration.
    if (m_bProcessingPeak.load() != 0) {
        // Asked again for each point, because a machine can change state during the detection; the
        // answer picks the window limit used below.
        m_bAltWindows = AlternateWindowsApply();
        ms_dwLastDataGatheredForComb = platform::Clock::GetTickCount();
        ms_bFirstDataPointForComb = true;
        if (IntegrationDue(m_bAltWindows != 0 ? tc_max_win_end : max_win_end)) {
            auto_integrate_Combustion();
        }
        if (m_bPeakStopFound.load() != 0) {
            Trace(_T("CTOCRawSignalDataHandler::AddDataPoint - stop_found - Peak End\n"));
            // Stops the integration but leaves the detection state at 1, so the points of the tail
            // are still stored.
            m_bProcessingPeak = 0;
            m_eventCO2PeakFound.Set();
            m_eventCRDSPeakEnd.Set();
        }
    }
    return 0;
}

// Blocks the calling thread until the peak end, an abort or the time-out, then closes the
// detection. StartBufferingForDetect must have run first.
int CTOCRawSignalDataHandler::ProcessPeakData(int withTNb) {
    Trace(_T("Initiating to Process the Peak Data for CO2\n\n"));
    m_bProcessingPeak = 1;
    if (withTNb != 0) {
        CStateMachine1* machine = m_pStateMachine.load();
        // Started before the CO2 wait, so both waits run side by side.
        m_pTNbCaptureThread = platform::Thread("RawTNbDataCaptureProc", [machine] {
            return RawTNbDataCaptureProc(machine);
        });
    }
    const DWORD waitMs = DetectionWaitMs(m_lDetectionTime.load());
    CString line;
    Trace(_T("CTOCRawSignalDataHandler::ProcessPeakData - Resetting {m_eventCO2PeakFound} \n"));
    line.Format(_T("CTOCRawSignalDataHandler::ProcessPeakData - Will wait for [%d] milliseconds on ")
                _T("{m_eventCO2PeakFound} Event ... \n\n"),
                static_cast<int>(waitMs));
    TOCGenUtil::WriteToDebugFile(line);

    CTOCStatusStruct* status = Status();
    int result = 0;
    // The event is not reset here, since InitializeVariables has done that; a peak end signalled
    // just before this line is therefore not lost.
    if (m_eventCO2PeakFound.Wait(waitMs)) {
        Trace(_T("Peak End Found. System stops Peak Detection\n\n"));
        // Sleeps without the lock, so the reader can go on adding points for these 10 seconds.
        platform::Clock::Sleep(kTailMs);
    } else {
        Trace(_T("Peak Detection TIMEDOUT\n\n"));
        ClearDetectionMarkers(status);
        result = 1;
    }
    {
        // Waits for a point in progress to finish; the summary is then written while no further
        // point can change the figures.
        CSingleLock lock(&m_csDetection, TRUE);
        m_bDetectionState = 0;
        m_bProcessingPeak = 0;
        ClearDetectionMarkers(status);
        ms_bFirstDataPoint = false;
        ms_bFirstDataPointForComb = false;
        ms_dwLastDataGatheredForComb = 0;
        WriteSummaryToLog();
    }
    if (withTNb != 0) {
        Trace(_T("Waiting for Tnb Peak end\n\n"));
        // Bounded by the TNb detection time and counted from here, after the CO2 wait and its
        // tail. The outcome is not kept: the return value speaks of the CO2 peak alone.
        m_pTNbCaptureThread.Wait(DetectionWaitMs(m_lTNbDetectionTime.load()));
    }
    Trace(_T("ProcessPeakData Ends...\n\n"));
    return result;
}

int CTOCRawSignalDataHandler::WaitForCRDSPeakEndReturnToBaseline(unsigned long timeoutMs) {
    // Drops an earlier signal, so only a peak end or an abort after this call ends the wait with
    // 0.
    m_eventCRDSPeakEnd.Reset();
    if (m_eventCRDSPeakEnd.Wait(static_cast<DWORD>(timeoutMs))) {
        Trace(_T("[INFORMATION] CTOCRawSignalDataHandler WaitForCRDSPeakEndReturnToBaseline signalled end of ")
              _T("Operation\n"));
        return 0;
    }
    Trace(_T("[ERROR] CTOCRawSignalDataHandler WaitForCRDSPeakEndReturnToBaseline TIMEDOUT\n"));
    return -1;
}

DWORD CTOCRawSignalDataHandler::RawTNbDataCaptureProc(void*) {
    try {
        // The guard keeps an exception from leaving the thread procedure; the thread returns 0 in
        // that case too.
        RawTNbDataCaptureProc1(nullptr);
    } catch (...) {
        CStateMachineController1::WriteThreadExceptionFile(_T("CTOCRawSignalDataHandler::RawTNbDataCaptureProc"),
                                                           _T("RawTNbDataCaptureProcThreadException"), CString());
    }
    return 0;
}

DWORD CTOCRawSignalDataHandler::RawTNbDataCaptureProc1(void*) {
    // The result is dropped, so a TNb time-out does not show in the thread's return value.
    CTOCRawTNbSignalDataHandler::GetInstance()->ProcessPeakData();
    return 0;
}
