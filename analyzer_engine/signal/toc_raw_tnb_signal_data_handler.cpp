// The TNb raw-signal handler: the shown signal of a range-coded word, the
// capture of a detection, the points the TNb reader hands in and the capture
// thread's wait for the peak end.
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/peak_log_file.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "platform/os/clock.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

std::atomic<CTOCRawTNbSignalDataHandler*> CTOCRawTNbSignalDataHandler::m_pTOCRawTNbSignalDataHandler{nullptr};

namespace {

// Makes the test and the creation in GetInstance one step, and keeps Release from running between
// them.
std::mutex g_instanceLock;
// The tail of the signal collected after the peak end.
constexpr DWORD kTailMs = 10000;

void Trace(const TCHAR* text) {
    TOCGenUtil::WriteToDebugFile(CString(text));
}

float Coefficient(double mantissa, int exponent) {
    // Mantissa 1.2 with exponent 3 gives 1200; a zero mantissa gives 0 without raising the power.
    return mantissa == 0.0 ? 0.0F : static_cast<float>(mantissa * std::pow(10.0, exponent));
}

} // namespace

CTOCRawTNbSignalDataHandler::CTOCRawTNbSignalDataHandler() : CTOCPeakProcessor(true) {}

CTOCRawTNbSignalDataHandler::~CTOCRawTNbSignalDataHandler() {
    // Covers a handler deleted while its peak log is still open.
    CloseN2PeakLogFile();
}

CTOCRawTNbSignalDataHandler* CTOCRawTNbSignalDataHandler::GetInstance() {
    std::lock_guard lock(g_instanceLock);
    if (m_pTOCRawTNbSignalDataHandler.load() == nullptr) {
        m_pTOCRawTNbSignalDataHandler.store(new CTOCRawTNbSignalDataHandler);
    }
    return m_pTOCRawTNbSignalDataHandler.load();
}

void CTOCRawTNbSignalDataHandler::Release() {
    std::lock_guard lock(g_instanceLock);
    // The pointer is emptied before the object goes, so a repeated Release is harmless, but
    // pointers that callers still hold are no longer valid.
    delete m_pTOCRawTNbSignalDataHandler.exchange(nullptr);
}

unsigned short CTOCRawTNbSignalDataHandler::ConvertRawSignal(unsigned short word) {
    int factor = CTOCQ750IniConfig::GetInstance()->TNbGraphicalScalingFactor;
    // A factor of 0 or below would divide by zero or turn the sign, so the counts are then shown
    // unscaled.
    if (factor <= 0) {
        factor = 1;
    }
    const double shown = std::trunc(static_cast<double>(RangeCodedCounts(word)) / factor);
    // Capped before the cast, since converting a double beyond the range of unsigned short is
    // undefined. Counts of 100001 with factor 4 show as 25000; 300000 with factor 1 shows as
    // 65535.
    return static_cast<unsigned short>(std::min(shown, 65535.0));
}

int CTOCRawTNbSignalDataHandler::ReadINIFile() {
    CString error;
    const auto* settings = dynamic_cast<const CTOCCnfgPeakSettings*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgPeakSettings, error));
    // Uses the same settings block as the CO2 handler. Null is passed on and selects the fallback
    // values, and -1 then reports it.
    ApplyPeakSettings(settings);
    return settings != nullptr ? 0 : -1;
}

// Does the whole reset under the detection lock and opens the gate for points last, so
// UpdateSignalData finds either no capture or a complete one. The unnamed third argument has no
// effect.
int CTOCRawTNbSignalDataHandler::StartCapture(TOCMethodStruct* method, long detectionTime, int,
                                              CStateMachine1* machine) {
    CSingleLock lock(&m_csDetection, TRUE);
    Trace(_T("CTOCRawTNbSignalDataHandler::StartCapture - Initializing the capture\n"));
    m_lDetectionTime = detectionTime;
    m_pStateMachine = machine;
    // Without this a peak end of the previous capture would end the new wait at once.
    m_eventTNbPeakEnd.Reset();
    m_eventPeakStartFound.Reset();
    m_bProcessingPeak = 0;
    // Points into the buffer's own storage, so it is valid only while that storage stays where it
    // is.
    volts = m_pSignalBuffer->m_wData.data();
    // There is no CRDS wait on the TNb side, so the peak processor gets no event to signal.
    m_pCRDSPeakEndEvent = nullptr;

    ResetDetectionState();
    if (ReadINIFile() != 0) {
        Trace(_T("CTOCRawTNbSignalDataHandler::StartCapture - No peak settings; default values apply\n"));
    }
    SetPeakStop(detectionTime);
    m_bPeakLogEnabled = CTOCQ750IniConfig::GetInstance()->UsePeakDetectionLogs ? 1 : 0;
    // The header is written only after a successful open; a log that cannot be opened does not
    // stop the capture.
    if (m_bPeakLogEnabled != 0 && OpenN2PeakLogFile() == 0) {
        WriteN2PeakLogHeader(method);
    }
    nominal_scaling_factor = 1.0F;
    // Always the rational form, no c0 scaling.
    m_nLinearizationMode = 0;
    m_nBreakPointOption = 0;
    // The module supplies the first four coefficients, so the rest stay 0; without a module block
    // they are all 0.
    lin_coef.fill(0.0F);
    CString error;
    if (const auto* module = dynamic_cast<const CTOCCnfgTNbModule*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgTNbModule, error))) {
        lin_coef[0] = Coefficient(module->m_dMantissaCoeff0, module->m_nExponentCoeff0);
        lin_coef[1] = Coefficient(module->m_dMantissaCoeff1, module->m_nExponentCoeff1);
        lin_coef[2] = Coefficient(module->m_dMantissaCoeff2, module->m_nExponentCoeff2);
        lin_coef[3] = Coefficient(module->m_dMantissaCoeff3, module->m_nExponentCoeff3);
    }
    peak_area = 0.0;
    m_pSignalBuffer->Initialize();
    m_bPeakMaxFound = false;
    // From here UpdateSignalData accepts points. Integration still waits for ProcessPeakData to
    // set m_bProcessingPeak.
    m_bDetectionState = 1;
    return 0;
}

// After an abort it runs twice, from UpdateSignalData and again when ProcessPeakData ends, so its
// steps must bear repeating. Both callers hold the detection lock.
void CTOCRawTNbSignalDataHandler::EndCapture(CTOCStatusStruct* status) {
    if (CStateMachine1* machine = m_pStateMachine.load()) {
        machine->SetNitrogenDetectorMode(0);
    }
    if (status != nullptr) {
        status->SetNitrogenDetectorMode(0);
    }
    CloseN2PeakLogFile();
}

// The entry for points of a running capture: it stores, counts and integrates under the lock, and
// returns 1 without storing outside the detection state.
int CTOCRawTNbSignalDataHandler::UpdateSignalData(unsigned short word, CTOCStatusStruct* status) {
    CSingleLock lock(&m_csDetection, TRUE);
    if (m_bDetectionState.load() == 0) {
        return 1;
    }
    // Stored as it arrives, still range-coded; ConvertRawSignal plays no part here.
    m_pSignalBuffer->AddData(word);
    ++num_of_pts;
    if (RunFlags::systemAbort.load()) {
        // Refuses later points and wakes ProcessPeakData, which then takes the same path as after
        // a peak end.
        m_bDetectionState = 0;
        EndCapture(status);
        m_eventTNbPeakEnd.Set();
    }
    if (m_bProcessingPeak.load() != 0) {
        // The limit is max_win_end in every case; the CO2 handler's switch to alternate windows
        // has no counterpart here.
        if (IntegrationDue(max_win_end)) {
            auto_integrate_Combustion();
        }
        if (m_bPeakStopFound.load() != 0) {
            // The detection state stays at 1, so the points of the tail are still stored although
            // no longer integrated.
            m_bProcessingPeak = 0;
            CloseN2PeakLogFile();
            m_eventTNbPeakEnd.Set();
        }
    }
    // One line for each point while the log is open. The point that ends the peak gets none,
    // because the log was closed just above.
    if (PeakLogFile::N2Details().IsOpen()) {
        CString line;
        line.Format(_T("%d, %d \n"), num_of_pts, num_of_pts_rejected);
        WriteToN2PeakLogFile(line);
    }
    return 0;
}

// Only stores the word, with no state test, count or integration. The counterpart of the CO2
// handler's AddDataPoint is UpdateSignalData, not this method.
int CTOCRawTNbSignalDataHandler::AddDataPoint(unsigned short word) {
    CSingleLock lock(&m_csDetection, TRUE);
    return m_pSignalBuffer->AddData(word);
}

// Blocks its thread, so a detection with TNb runs it on the CO2 handler's capture thread. Returns
// 1 on a time-out, else 0, also after an abort.
int CTOCRawTNbSignalDataHandler::ProcessPeakData() {
    m_bProcessingPeak = 1;
    Trace(_T("ProcessPeakData - Started for TNb (Start waiting for peak end)\n"));
    // StartCapture has reset the event, so a peak end signalled before this wait begins still ends
    // it.
    const bool ended = m_eventTNbPeakEnd.Wait(DetectionWaitMs(m_lDetectionTime.load()));
    Trace(_T("ProcessPeakData - End waiting for TNb peak end\n"));
    CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    int result = 0;
    if (ended) {
        Trace(_T("ProcessPeakData - TNb peak end found\n"));
        // The lock is not held during the sleep, so the reader can still add the tail.
        platform::Clock::Sleep(kTailMs);
    } else {
        // The capture ends below as after a peak end.
        Trace(_T("ProcessPeakData - time out for TNb peak\n"));
        result = 1;
    }
    {
        // The same lock as in UpdateSignalData, so the capture does not close while a point is
        // being worked on.
        CSingleLock lock(&m_csDetection, TRUE);
        m_bDetectionState = 0;
        EndCapture(status);
        m_bProcessingPeak = 0;
    }
    Trace(_T("ProcessPeakData - End for TNb\n"));
    return result;
}

int CTOCRawTNbSignalDataHandler::IsInDetectionState() {
    return m_bDetectionState.load();
}

CTOCRawSignalDataBuffer* CTOCRawTNbSignalDataHandler::GetSignalBuffer() {
    return m_pSignalBuffer;
}

void CTOCRawTNbSignalDataHandler::InitializeSignalBuffer() {
    CSingleLock lock(&m_csDetection, TRUE);
    m_pSignalBuffer->Initialize();
    m_bPeakMaxFound = false;
}

int CTOCRawTNbSignalDataHandler::GetPeakStartPoint() {
    CSingleLock lock(&m_csDetection, TRUE);
    return m_bPeakStartFound.load() != 0 ? m_nPeakStartPoint : -1;
}

int CTOCRawTNbSignalDataHandler::GetPeakEndPoint() {
    CSingleLock lock(&m_csDetection, TRUE);
    // Without a found end the last stored point stands in: 120 counted but 100 stored gives 99,
    // and no points at all give -1. The minimum is needed because num_of_pts goes on counting when
    // the buffer is full.
    return m_bPeakStopFound.load() != 0 ? m_nPeakEndPoint : std::min(num_of_pts, StoredPoints()) - 1;
}

double CTOCRawTNbSignalDataHandler::GetPeakArea() {
    // Keeps the read apart from an integration step on the reader's thread.
    CSingleLock lock(&m_csDetection, TRUE);
    return peak_area;
}

bool CTOCRawTNbSignalDataHandler::IsPeakMaxFound() {
    return m_bPeakMaxFound.load();
}

bool CTOCRawTNbSignalDataHandler::IsPeakStopFound() {
    return m_bPeakStopFound.load() == 1;
}
