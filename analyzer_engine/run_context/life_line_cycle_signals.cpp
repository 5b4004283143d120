// The single-signal refreshes of the status record: the last detector
// signals handed to their raw-signal handlers. The poll cycle does not use
// them; the buffered readers publish the signals in normal operation.
#include <atomic>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNDIRSignalMessageText = 2222;
constexpr UINT kNDIRSignalDetailText = 1839;
constexpr DWORD kNDIRSignalBit = 0x4;

// The last CO2 signal read; kept when a read fails.
std::atomic<unsigned short> g_lastCO2Signal{0};

} // namespace

// The signal starts from the last good value, so a failed read that leaves it untouched publishes
// that value again instead of 0. Publishing and hand-over follow in both cases; only a good read
// updates the stored value.
int CLifeLineDataHandler::UpdateStatusStruct_CO2_SignalData() {
    CString error;
    unsigned short signal = g_lastCO2Signal.load();
    if (CCoreInterface::GetCO2Signal(signal, error) < 0) {
        CString detail;
        detail.Format(TOCGenUtil::LoadStringW(kNDIRSignalDetailText), error);
        CSystemErrorHandler::RaiseSystemError(TOCGenUtil::LoadStringW(kNDIRSignalMessageText), detail,
                                              RUNLOG_ERROR, 0, kNDIRSignalBit);
    } else {
        g_lastCO2Signal.store(signal);
        CSystemErrorHandler::ClearSystemError(kNDIRSignalBit);
    }
    m_statusStruct.SetCO2DetectorSignal(signal);
    CTOCRawSignalDataHandler& raw = *CTOCRawSignalDataHandler::GetInstance();
    // Detection takes precedence over the mode. Outside detection the signal is passed on only
    // with a nonzero detector mode; otherwise it reaches just the record.
    if (raw.IsInDetectionState()) {
        raw.AddDataPoint(signal, &m_statusStruct);
    } else if (m_statusStruct.GetCO2DetectorMode() != 0) {
        raw.AddSignalData(signal);
    }
    return 0;
}

// Without the TNb module a 0 is published. A failed read raises no system error, unlike the CO2
// refresh, and its text is dropped.
int CLifeLineDataHandler::UpdateStatusStruct_N2_SignalData() {
    unsigned short signal = 0;
    if (CActiveConfigHandler::GetInstance()->GetActiveConfig()->bUseTNbModule) {
        CString ignored;
        CCoreInterface::GetNitrogenSignal(signal, ignored);
    }
    m_statusStruct.SetNitrogenDetectorSignal(signal);
    CTOCRawTNbSignalDataHandler& raw = *CTOCRawTNbSignalDataHandler::GetInstance();
    // The method names differ from the CO2 handler: here UpdateSignalData serves detection and
    // AddDataPoint the time outside it, whereas there AddDataPoint serves detection.
    if (raw.IsInDetectionState()) {
        raw.UpdateSignalData(signal, &m_statusStruct);
    } else if (m_statusStruct.GetNitrogenDetectorMode() != 0) {
        raw.AddDataPoint(signal);
    }
    return 0;
}
