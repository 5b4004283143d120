/*
 * Works out the response efficiency of an SST group and stores a finished calibration. For the
 * SST, three results kept by the active sequence handler are combined kind by kind into one new
 * header. For a calibration, the sample's method gets a summary result, its standard is padded
 * with missing replicates, the lists are saved and an update for the calibrated rows is queued.
 * The padding has to precede the saving, since both use the same list. Failures in saving or
 * queuing go to the run log and do not stop the steps after them.
 */
#include <cmath>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/end_of_sample.h"
#include "analyzer_engine/signal/pass_fail.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_write_buffer.h"

namespace end_of_sample {

namespace {

using Util = CTOCStateUtil;
using result_support::RunLog;

// Raised once for each calibrated analysis whose calibration code is not 0, so one calibration can
// raise it several times.
constexpr int kCounterFailedCalibration = 16;

// Returns null both for a missing header and for a missing kind, so ResponseEfficiency covers both
// with one check. The detail still belongs to the header.
const CTOCSmplResultsDetail* DetailOf(const CTOCSmplResultsHeader* header, int kind) {
    if (header == nullptr) {
        return nullptr;
    }
    for (POSITION position = header->lstDetails.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsDetail* detail = header->lstDetails.GetNext(position);
        if (detail != nullptr && detail->pamMode == kind) {
            return detail;
        }
    }
    return nullptr;
}

// The response efficiency in percent; 0 when a kind is missing from a
// result, a figure is no number, or the sucrose response is not above the
// reagent water's.
double ResponseEfficiency(double rw, const CTOCSmplResultsDetail* benzoquinone,
                          const CTOCSmplResultsDetail* sucrose) {
    if (benzoquinone == nullptr || sucrose == nullptr) {
        return 0.0;
    }
    // The reagent water's own response is taken off both figures first. With 100 for the water,
    // 500 for benzoquinone and 600 for sucrose, this gives 400 / 500, or 80 percent.
    const double quinone = benzoquinone->dAvgConc - rw;
    const double sugar = sucrose->dAvgConc - rw;
    // The limits differ on purpose of the division: a benzoquinone difference of 0 is a valid 0
    // percent, but the sucrose difference is the divisor and must be above 0. The finite checks
    // are needed because comparisons with NaN are false and would let it through.
    if (!std::isfinite(quinone) || !std::isfinite(sugar) || quinone < 0.0 || sugar <= 0.0) {
        return 0.0;
    }
    return quinone / sugar * 100.0;
}

void AddCalibrationSummary(const Sample& sample) {
    auto header = std::make_unique<CTOCSmplResultsHeader>();
    // The summary stands for the method's whole calibration and not for one row, so it carries -1
    // here and the method's name as its sample name.
    header->nRunOrder = -1;
    header->nVialNum = -1;
    header->strSmplNm = sample.method->strName;
    header->strResultName = sample.resultName;
    for (POSITION position = sample.method->lstCalibAna.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStruct* calib = sample.method->lstCalibAna.GetNext(position);
        if (calib == nullptr || !pass_fail::IsCalibrated(*calib)) {
            continue;
        }
        auto* detail = new CTOCSmplResultsDetail();
        detail->Initialize();
        detail->pamMode = calib->amaMode;
        // The calibration code travels in the notes field; any value other than 0 also counts as a
        // failed calibration below.
        detail->snNotes = static_cast<StatusNotes>(calib->nCalibCode);
        header->lstDetails.AddTail(detail);
        if (calib->nCalibCode != 0) {
            CCoreInterface::IncrementCounter(kCounterFailedCalibration, CString());
        }
    }
    // With no calibrated analysis there is nothing to report, and the unique_ptr frees the header.
    // Otherwise release hands it to the results handler.
    if (!header->lstDetails.IsEmpty()) {
        CSampleResultsHandler::GetInstance()->AddSmplToResult(header.release());
    }
}

// Replicates that an abort left unrun are kept as excluded placeholders, so
// the standard holds as many replicates as it plans.
void FillMissingReplicates(const Sample& sample) {
    const TOCMthCalibAnaStruct* calib = sample.method->GetMthCalibAnaStruct(
        static_cast<PrimaryAnalysisMode>(CalibrationKindOfMode(sample.row.anaMode)));
    // A mode of kind 0 gets no placeholders, whatever the lookup above returned.
    if (calib == nullptr || CalibrationKindOfMode(sample.row.anaMode) == 0) {
        return;
    }
    for (POSITION position = calib->lstStandards.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStd* standard = calib->lstStandards.GetNext(position);
        // Only the standard that the row ran is padded; the return after the loop ends the search
        // at the first match.
        if (standard == nullptr || standard->nStdNo != sample.row.nStdNo) {
            continue;
        }
        // A count read from a file is capped at what a standard can hold.
        const int planned = std::min(standard->nNoOfRepls, CTOCStateUtil::kMaxCalibReplicates);
        // With 5 planned and 3 present, replicates 4 and 5 are added. The number comes from the
        // count before the insertion, so it continues the list; a list already full is left alone.
        while (standard->lstReplicates.GetCount() < planned) {
            auto* replicate = new TOCMthCalibAnaStdRepl();
            replicate->nReplNo = static_cast<int>(standard->lstReplicates.GetCount()) + 1;
            // Excluded because the placeholder holds no measurement.
            replicate->bExcluded = 1;
            standard->lstReplicates.AddTail(replicate);
        }
        return;
    }
}

// Nothing here ties Block to the type value, so each caller must pair the structure with its
// matching identifier.
template <class Block> Block ReadBlock(UnnamedConfigType type) {
    Block block;
    CString error;
    CCoreInterface::GetUnnamedConfigStruct(&block, type, error);
    return block;
}

void StoreIntoMethod(const Sample& sample) {
    const CString user = CCoreInterface::GetActiveUserID();
    CString error;
    CActiveService* active = CActiveService::GetInstance();
    // A failure to make the method active is logged only; the calibration is still stored below.
    if (active == nullptr ||
        active->SetActiveMethod(user.GetString(), sample.method->strName.GetString(), error) < 0) {
        RunLog(RUNLOG_ERROR, kActiveMethodNotStored, sample.method->strName.GetString(), error.GetString());
    }
    StatusRecord()->UpdateActiveCalibChangeCnt();

    // These settings are read at this point so that they are stored together with the calibration
    // they belong to.
    auto detector = ReadBlock<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector);
    auto tnb = ReadBlock<CTOCCnfgTNbModule>(UCT_CnfgTNbModule);
    auto peak = ReadBlock<CTOCCnfgPeakSettings>(UCT_CnfgPeakSettings);
    auto rwrb = ReadBlock<CTOCCnfgRWRBSettings>(UCT_CnfgRWRBSettings);
    CTOCLinearizationInfo linearization;
    CCoreInterface::GetLinearizationInfo(linearization, error);
    CSignalDataHandler* signal = CSignalDataHandler::GetInstance();
    // Overrides the detector type just read with what is connected now. Only a result of exactly 1
    // selects solid state; a missing signal handler gives the Golay cell.
    detector.sDetectorType = signal != nullptr && signal->IsSkateOrOkapiConnected() == 1
                                 ? CTOCCnfgCO2Detector::kSolidState
                                 : CTOCCnfgCO2Detector::kGolayCell;
    COleDateTime now = COleDateTime::GetCurrentTime();
    CMethodService* methods = CMethodService::GetInstance();
    // Clears text left by the earlier calls, which would otherwise be logged as the reason for a
    // failed store.
    error.Empty();
    // The -1 sends a missing service down the same path as a failed store. The version is filed
    // under the row's primary method name, whereas the active method above was set by the name in
    // sample.method.
    const int stored = methods == nullptr
                           ? -1
                           : methods->SetMethodCalibVer(
                                 user.GetString(), sample.row.strPrimaryMthNm.GetString(),
                                 sample.method->lstCalibAna, sample.method->lstCalibSummary, 0, 0, CString(),
                                 &detector, &tnb, &peak, &rwrb, &linearization, now, error);
    if (stored < 0) {
        RunLog(RUNLOG_ERROR, kCalibrationNotStored, sample.row.strPrimaryMthNm.GetString(),
               error.GetString());
    }
    StatusRecord()->SetLastCalibratedMethodName(sample.method->strName);
    StatusRecord()->UpdateLastCalibratedMethodChangeCtr();
}

void QueueCalibrationUpdate(const Sample& sample) {
    CTOCDTSWriteBuffer* writer = CTOCDTSWriteBuffer::GetInstance();
    if (writer == nullptr) {
        return;
    }
    CTOCCalibVerDateUpdate update;
    // The range runs from the first row remembered in the shared counter to this Standard row:
    // with 3 remembered and row 7 ending, rows 3 to 7 are updated.
    update.nFirstRowID = Util::ms_nCalibFirstRowNo;
    update.nLastRowID = sample.row.nSeqRowID;
    update.strMethodName = sample.method->strName;
    update.oleDtsCalib = COleDateTime::GetCurrentTime();
    update.strResultRef = sample.resultName;
    CString error;
    // For an internal sample the first operand stops the evaluation, so nothing is queued and
    // nothing is logged.
    if (!sample.internal && writer->WriteCalibVerDateUpdate(&update, error) < 0) {
        RunLog(RUNLOG_ERROR, kCalibUpdateNotQueued, update.strMethodName.GetString(), error.GetString());
    }
    // Cleared after a skipped or failed write too, so the next calibration does not inherit this
    // first row.
    Util::ms_nCalibFirstRowNo = 0;
}

} // namespace

void PublishSSTResult(const Sample& sample) {
    CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance();
    // The reagent water result decides which kinds are reported; without it the header is
    // published with no details.
    const CTOCSmplResultsHeader* rw = sequence->m_pSSTRWResult.get();
    auto header = std::make_unique<CTOCSmplResultsHeader>();
    header->strSmplNm = TOCGenUtil::LoadStringW(kSSTSampleName);
    header->strResultName = sample.resultName;
    if (const CTOCSmplResultsHeader* sucrose = sequence->m_pSSTSucroseResult.get()) {
        header->anaMode = sucrose->anaMode;
    }
    for (POSITION position = rw != nullptr ? rw->lstDetails.GetHeadPosition() : nullptr;
         position != nullptr;) {
        const CTOCSmplResultsDetail* rwDetail = rw->lstDetails.GetNext(position);
        if (rwDetail == nullptr) {
            continue;
        }
        const int kind = rwDetail->pamMode;
        // A missing benzoquinone or sucrose result still yields a detail, with an efficiency of 0.
        const double efficiency =
            ResponseEfficiency(rwDetail->dAvgConc, DetailOf(sequence->m_pSSTBenzoquinoneResult.get(), kind),
                               DetailOf(sequence->m_pSSTSucroseResult.get(), kind));
        auto* detail = new CTOCSmplResultsDetail();
        detail->Initialize();
        detail->pamMode = static_cast<PrimaryAnalysisMode>(kind);
        // Stored at a thousand times the percentage, so 80 percent becomes 80000.
        detail->dAvgConc = efficiency * 1000.0;
        detail->dStdDev = 0.0;
        detail->dRelStdDev = 0.0;
        // Only the method's primary analysis is held against the criteria. The method can be null
        // here, once the machine's copy was released.
        if (sample.method != nullptr && kind == sample.method->pamAnaMode) {
            CTOCStateUtil::CheckSSTPassFailCriteria(sample.id, detail);
        }
        header->lstDetails.AddTail(detail);
    }
    // During a rerun the machine keeps the multiplexing lock.
    if (Util::ms_bSSTRerun == 0) {
        ReleaseMultiplexingLockOf(sample.id);
    }
    CSampleResultsHandler::GetInstance()->AddSmplToResult(header.release());
}

// Needs a method that is not null, since the steps dereference it. The replicates must be filled
// before the method is stored, or the saved standard would lack its placeholders.
void StoreCalibration(Sample& sample) {
    StatusRecord()->UpdateActiveCalibChangeCnt();
    AddCalibrationSummary(sample);
    FillMissingReplicates(sample);
    StoreIntoMethod(sample);
    QueueCalibrationUpdate(sample);
}

} // namespace end_of_sample
