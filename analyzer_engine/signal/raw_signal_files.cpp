/*
 * Saves the raw signal block of one detector under a unique file name and then hands the same
 * detector's block to the upload writer. The store step returns the name through its reference
 * argument, and the send step takes that name, so storing must come first. An empty name is the
 * sign between the two that nothing was stored. Failures are written to the run log and returned
 * as negative values.
 */
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/core/datetime.h"
#include "uplink/dts_write_buffer.h"

namespace {

TOCRawSignalDataType KindOf(int detector) {
    // Detector 1 selects N2; any other number falls to CO2.
    return detector == 1 ? RAW_SIGNAL_DATA_N2 : RAW_SIGNAL_DATA_CO2;
}

} // namespace

int CTOCStateUtil::StoreRawSignalDataFile(int detector, CString& fileName) {
    fileName.Empty();
    const TOCRawSignalDataType kind = KindOf(detector);
    CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    CString name = CTOCRawSignalDataService::MakeRawSignalFileName(
        device != nullptr ? device->GetInstrumentId() : CString(), kind, COleDateTime::GetCurrentTime());
    CTOCRawSignalDataBuffer* block = result_support::SignalBuffer(kind);
    CTOCRawSignalDataService* service = CTOCRawSignalDataService::GetInstance();
    CString error;
    // Two blocks stored within one second get distinct names, so that no
    // replicate's signal replaces another's.
    const int result = block == nullptr || service == nullptr
                           ? -1
                           : service->CreateUniqueRawSignalDataFile(result_support::kFileUser, kind, name, block, error);
    if (result < 0) {
        result_support::RunLog(RUNLOG_ERROR, result_text::kRawSignalNotSaved, error);
        return result;
    }
    // Set only after a successful store, so every failure leaves the caller with the empty name
    // from the top.
    fileName = name;
    return 0;
}

int CTOCStateUtil::SendRawSignalDataFileToRSX(int detector, CString fileName, CTOCActiveSequenceRow*, int) {
    // During a wake-up run this reports success without sending, even if the name is empty.
    if (WakeUpRun::bWakeUpRunActive.load() != 0) {
        return 0;
    }
    // Without a name the block was never stored, which is already logged.
    if (fileName.IsEmpty()) {
        return -1;
    }
    CTOCRawSignalDataBuffer* block = result_support::SignalBuffer(KindOf(detector));
    CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
    CString error;
    const int result = writer == nullptr ? -1 : writer->WriteRawSignalData(block, fileName, error);
    if (result < 0) {
        result_support::RunLog(RUNLOG_ERROR, result_text::kRawSignalNotQueued, fileName, error);
    }
    return result < 0 ? result : 0;
}
