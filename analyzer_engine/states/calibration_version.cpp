// A new calibration version of the active method.
#include "analyzer_engine/states/calibration_version.h"

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"

namespace calibration_version {

namespace {

// When no matching block is held, the block comes back as its constructor left it, and the caller
// is not told.
template <class Block> Block ReadBlock(UnnamedConfigType type) {
    Block block;
    state_settings::ReadUnnamedBlock(type, block);
    return block;
}

} // namespace

// Gathers the device settings, the linearization and the current time, and stores them with the
// method's analyses and summary as one version. The four blocks are local copies, so changing one
// here does not touch the active configuration.
bool Store(TOCMethodStruct& method, int minor) {
    auto detector = ReadBlock<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector);
    auto tnb = ReadBlock<CTOCCnfgTNbModule>(UCT_CnfgTNbModule);
    auto peak = ReadBlock<CTOCCnfgPeakSettings>(UCT_CnfgPeakSettings);
    auto rwrb = ReadBlock<CTOCCnfgRWRBSettings>(UCT_CnfgRWRBSettings);
    CSignalDataHandler* signal = CSignalDataHandler::GetInstance();
    // The connected hardware decides the detector type, replacing whatever the settings block
    // held. Without a signal handler the Golay cell is recorded.
    detector.sDetectorType = signal != nullptr && signal->IsSkateOrOkapiConnected() == 1
                                 ? CTOCCnfgCO2Detector::kSolidState
                                 : CTOCCnfgCO2Detector::kGolayCell;
    CTOCLinearizationInfo linearization;
    CString error;
    CCoreInterface::GetLinearizationInfo(linearization, error);
    COleDateTime now = COleDateTime::GetCurrentTime();
    CMethodService* methods = CMethodService::GetInstance();
    const CString user = CCoreInterface::GetActiveUserID();
    // The linearization call used the same string, so it is emptied to keep the log line below to
    // the store's own error.
    error.Empty();
    // A null service takes the same path as a failed store: -1, a log entry with an empty error
    // text, and false.
    const int stored =
        methods == nullptr
            ? -1
            : methods->SetMethodCalibVer(user.GetString(), method.strName.GetString(), method.lstCalibAna,
                                         method.lstCalibSummary, minor, 0, CString(), &detector, &tnb, &peak,
                                         &rwrb, &linearization, now, error);
    if (stored < 0) {
        result_support::RunLog(RUNLOG_ERROR, end_of_sample::kCalibrationNotStored, method.strName.GetString(),
                               error.GetString());
        return false;
    }
    return true;
}

// The service is given only the method's name, not its contents, so changes in `method` have to be
// stored by other calls, as StoreStandAloneBlank does before it comes here. A failure is logged
// and not returned, so callers carry on.
void MakeActive(const TOCMethodStruct& method) {
    const CString user = CCoreInterface::GetActiveUserID();
    CString error;
    CActiveService* active = CActiveService::GetInstance();
    if (active == nullptr ||
        active->SetActiveMethod(user.GetString(), method.strName.GetString(), error) < 0) {
        result_support::RunLog(RUNLOG_ERROR, end_of_sample::kActiveMethodNotStored,
                               method.strName.GetString(), error.GetString());
    }
}

} // namespace calibration_version
