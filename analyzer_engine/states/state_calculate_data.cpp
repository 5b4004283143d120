// The Calculate Rep Data state: publishes the replicate just finished,
// counts the sample's analyses, gives a scheduled pause its chance, applies
// the outlier rule, exports the replicate where exports run per replicate,
// and chooses another replicate, the second pass or the sample statistics.
#include <initializer_list>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/blank_rules.h"
#include "analyzer_engine/states/state_factories.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Instrument counters of analysed samples.
constexpr int kTIC = 8;
constexpr int kTOC = 9;
constexpr int kTC = 10;
constexpr int kPOC = 11;
constexpr int kTNb = 12;

// The counters a sample of the analysis mode adds to, in order.
std::vector<int> CountersOf(int mode, int flowPath) {
    // Cases are grouped by the analyses a mode yields, and Run walks the returned list once per
    // sample. A mode not listed gives an empty list, so no counter moves.
    switch (mode) {
    case 2:
    case 26:
    case 31:
    case 46:
        return {kTIC};
    case 1:
    case 28:
    case 33:
    case 47:
        return {kTOC};
    case 25:
    case 29:
    case 48:
        return {kTC};
    case 6:
    case 19:
        return {kPOC};
    case 37:
        return {kTNb};
    case 3:
    case 27:
    case 32:
    case 35:
        return {kTIC, kTOC};
    case 4:
    case 20:
        return {kTIC, kPOC};
    case 34:
        return {kTOC, kTNb};
    case 30:
        return {kTC, kTNb};
    case 7:
    case 21:
        return {kTIC, kPOC, kTOC};
    case 16:
    case 36:
        return {kTIC, kTOC, kTNb};
    case 17:
        return {kTIC, kPOC, kTOC, kTNb};
    case 22:
        return {kTOC, kTC, kTIC};
    case 23:
        // Mode 23 is counted per flow path: path 1 adds to TC and TNb, another path to TOC and
        // TIC.
        if (flowPath == 1) {
            return {kTC, kTNb};
        }
        return {kTOC, kTIC};
    case 8:
    case 24:
        // Modes 8 and 24 likewise count by the current path: TC on path 1, TOC and TIC on path 0,
        // and nothing on other paths.
        if (flowPath == 1) {
            return {kTC};
        }
        if (flowPath == 0) {
            return {kTOC, kTIC};
        }
        return {};
    default:
        return {};
    }
}

// While a wake-up run is active, this state sets no change markers, raises no change counts and
// exports nothing.
bool WakeUpCleanUp() {
    return WakeUpRun::bWakeUpRunActive.load() != 0;
}

CTOCStatusStruct& Status() {
    return *CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// The replicate record of a per-replicate export; results are ignored.
template <class Service, class Enabled, class Frequency, class Create>
void ExportReplicate(Service* service, Enabled enabled, Frequency frequency, Create create,
                     CTOCActiveSequenceRow* row, int statistics, int flowPath) {
    if (service == nullptr) {
        return;
    }
    const CString user = CCoreInterface::GetActiveUserID();
    // The enabled query answers 0 for yes, so a nonzero value ends the export here.
    if ((service->*enabled)(user.GetString()) != 0) {
        return;
    }
    // The frequency starts at once per sample, and a failed query or a value other than once per
    // replicate ends the export.
    ExportFrequency every = EXPORT_ONCE_PER_SAMPLE;
    CString error;
    if ((service->*frequency)(user.GetString(), every, error) < 0 || every != EXPORT_ONCE_PER_REPLICATE) {
        return;
    }
    (service->*create)(user.GetString(), row, CTOCStateUtil::GetCurSmplReplDetail(), 1, statistics, flowPath,
                       error);
}

// Run publishes the replicate as measured; GoToNextState then applies the outlier rule, exports,
// works out the reagent blank and publishes again. GetNextState must come last, as it reads the
// completion flag and the replicate total that the outlier rule may change.
class CStateCalculateData final : public CAnalysisState {
public:
    CStateCalculateData() : CAnalysisState(kRowCalculateData) {}

    int GetEPCSetpoint(float* setpoint) override {
        if (setpoint != nullptr) {
            *setpoint = ActiveConfig().m_fStandBySystemPressure;
        }
        return 0;
    }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2862);
        SetAbortCheck(false);
        PausePoint();
        return 0;
    }

    int Run() override {
        CTOCActiveSequenceRow* row = Machine().GetActiveSeqRow();
        if (row != nullptr) {
            // The sample statistics state reads its row back through LastCalculatedRow, so it has
            // to be saved here.
            CTOCStateUtil::SetLastCalculatedRow(*row);
        }
        Log(CString("CStateCalculateData::Run - BEGINS ...\n"));
        SetAbortCheck(false);
        ShowRunning();
        ShowDetail(2639);
        PausePoint();
        // The detector status goes into the replicate before PublishReplicate, so the published
        // record carries it.
        CTOCStateUtil::StoreDetectorStatusInReplicate();
        PublishReplicate();
        if (row != nullptr) {
            CSampleResultsHandler::GetInstance()->SetSampleAnalysisMode(row->anaMode);
        }
        // The first replicate stands for the whole sample, which keeps repeats from being counted
        // again. Three replicates in mode 16 add one count in total to each of TIC, TOC and TNb.
        if (Params().GetCurrReplById(MachineID()) == 1) {
            if (!WakeUpCleanUp()) {
                Machine().SetChangeMarker(CStateMachine1::kSmplReplDataCleared, true);
                Status().UpdateSmplReplDataClearedChangeCnt();
            }
            if (row != nullptr && row->smplType == SMPL_TYPE_SAMPLE) {
                for (const int counter : CountersOf(Machine().GetAnalysisMode(), Machine().GetFlowPath())) {
                    CCoreInterface::IncrementCounter(counter, CString());
                }
            }
        }
        MarkEndOfReplicate();
        PausePoint();
        // The controller is asked only when the pending flag is set; a nonzero answer is written
        // to the run log as an error.
        if (RunFlags::scheduledPausePending.load() &&
            CStateMachineController1::GetInstance()->UserScheduledPause(&Machine()) != 0) {
            CCoreInterface::AddLog(Text(2904), RUNLOG_ERROR, 0);
        }
        PausePoint();
        Log(CString("CStateCalculateData::Run - ENDS ...\n"));
        return 0;
    }

    int GoToNextState() override {
        SetAbortCheck(false);
        TOCMethodStruct* method = Machine().GetActiveMethod();
        CTOCActiveSequenceRow* row = Machine().GetActiveSeqRow();
        const int mode = Machine().GetAnalysisMode();
        const int flowPath = Machine().GetFlowPath();
        // Mode 23 off flow path 1 is the one case that skips the outlier rule: path 0 skips it,
        // while path 1 and the other modes run it.
        if (!(mode == 23 && flowPath != 1)) {
            CTOCStateUtil::ProcessOutlierRemovalCriteria(method, &Machine(), row);
        }
        if (row != nullptr && IsIn(row->smplType, {16, 17, 18})) {
            Log(CString("CStateCalculateData::Run - UpdateActvMethodChangeCnt ...\n"));
            if (!WakeUpCleanUp()) {
                Machine().SetChangeMarker(CStateMachine1::kActiveMethodChanged, true);
                Status().UpdateActvMthChangeCnt();
            }
        }
        if (!WakeUpCleanUp() && row != nullptr) {
            // The test comes after the outlier rule, which can raise the total. If replicate 3 of
            // 3 leads to a total of 4, then 3 no longer equals 4 and the export is sent with
            // statistics 0.
            const int statistics = SetComplete() && IsLastReplicate() ? 1 : 0;
            ExportReplicate(CTOCLIMSExportService::GetInstance(), &CTOCLIMSExportService::IsLIMSExportEnabled,
                            &CTOCLIMSExportService::GetLIMSExportFrequency,
                            &CTOCLIMSExportService::CreateSmplReplResultForLIMSExport, row, statistics,
                            flowPath);
            ExportReplicate(CTOCCSVExportService::GetInstance(), &CTOCCSVExportService::IsCSVExportEnabled,
                            &CTOCCSVExportService::GetCSVExportFrequency,
                            &CTOCCSVExportService::CreateSmplReplResultForCSVExport, row, statistics,
                            flowPath);
        }
        if (row != nullptr) {
            blank_rules::WorkOutReagentBlank(Machine(), method, *row, SetComplete() && IsLastReplicate());
        }
        // Run published the replicate before the outlier rule and the blank were applied, so it
        // goes out again with whatever they changed.
        PublishReplicate();
        MarkEndOfReplicate();
        PausePoint();
        return GoShapeC();
    }

    CState1* GetNextState() override {
        const CTOCActiveSequenceRow* row = Machine().GetActiveSeqRow();
        if (row == nullptr) {
            return nullptr;
        }
        const bool last = IsLastReplicate();
        const bool complete = SetComplete();
        // The condition comes down to the set not being complete. If the rule has moved the total
        // from 3 to 4, the current number becomes 4. The flag last was read before this, but
        // lastOfSet stays false because complete is false.
        if (!(last && complete) && !complete) {
            // The outlier rule has just raised the total: run up to it.
            Params().SetCurrReplById(MachineID(), Params().GetTotalReplById(MachineID()));
        }
        const int mode = Machine().GetAnalysisMode();
        const int flowPath = Machine().GetFlowPath();
        const bool lastOfSet = last && complete;
        // Reagent blanks have their own flow paths and so leave before the mode tests below.
        if (row->smplType == SMPL_TYPE_REAGENT_BLANK) {
            return ReagentBlankNext(mode, flowPath, lastOfSet);
        }
        if (lastOfSet) {
            // In modes 8, 23 and 24 the end of path 1 leads on to another pass, and the sample
            // statistics wait until path 0 ends. Another path has no next state.
            if (mode == 8) {
                return flowPath == 1   ? StateOfRow(kRowWaitForCommonResource)
                       : flowPath == 0 ? StateOfRow(kRowCalculateSampleStats)
                                       : nullptr;
            }
            if (mode == 23 || mode == 24) {
                return flowPath == 1   ? StateOfRow(kRowDrainTC)
                       : flowPath == 0 ? StateOfRow(kRowCalculateSampleStats)
                                       : nullptr;
            }
            return StateOfRow(kRowCalculateSampleStats);
        }
        return NextReplicate(mode, flowPath);
    }

    // Where the next replicate of the same row begins.
    CState1* NextReplicate(int mode, int flowPath) const {
        // Mode 8 goes back to the common resource on either path, while modes 23 and 24 go by the
        // path: 0 to the common resource, 1 to the TC drain.
        if (IsIn(mode, {4, 6, 7, 8, 19, 20, 25, 26, 27, 28, 31, 46, 47, 48})) {
            return StateOfRow(kRowWaitForCommonResource);
        }
        if (mode == 23 || mode == 24) {
            return flowPath == 0   ? StateOfRow(kRowWaitForCommonResource)
                   : flowPath == 1 ? StateOfRow(kRowDrainTC)
                                   : nullptr;
        }
        if (IsIn(mode, sm_mode::kCombustionTICPOCNPOC) || IsInRange(mode, 29, 30) ||
            IsInRange(mode, 32, 37)) {
            return StateOfRow(kRowDrainTC);
        }
        if (IsIn(mode, sm_mode::kSolids)) {
            return CTOCQ750IniConfig::GetInstance()->SolidsModulePresent ? StateOfRow(kRowEndReplicate)
                                                                         : nullptr;
        }
        return nullptr;
    }

private:
    static CTOCActiveRunParamsHandler& Params() { return *CTOCActiveRunParamsHandler::GetInstance(); }
    static bool SetComplete() { return RunFlags::outlierProcessingFlag.load() == 1; }
    // Both numbers are read afresh at each call, so a total raised by the outlier rule takes
    // effect at once.
    bool IsLastReplicate() const {
        return Params().GetCurrReplById(MachineID()) == Params().GetTotalReplById(MachineID());
    }

    CState1* ReagentBlankNext(int mode, int flowPath, bool lastOfSet) const {
        const bool twoPass = IsIn(mode, sm_mode::kWetTCOrNPOC);
        const bool combustion = IsIn(mode, sm_mode::kCombustionTCOrTNb);
        if (lastOfSet) {
            // A two-pass reagent blank goes from the end of path 3 to another pass, and only the
            // end of path 2 leads to the statistics. Combustion blanks ignore the path, and modes
            // in neither group get no next state.
            if (twoPass) {
                return flowPath == 3   ? StateOfRow(kRowWaitForCommonResource)
                       : flowPath == 2 ? StateOfRow(kRowCalculateSampleStats)
                                       : nullptr;
            }
            return combustion ? StateOfRow(kRowCalculateSampleStats) : nullptr;
        }
        if (twoPass) {
            return StateOfRow(kRowWaitForCommonResource);
        }
        return combustion ? StateOfRow(kRowDrainTC) : nullptr;
    }

    void PublishReplicate() const {
        CTOCSmplReplDetails* details = CTOCStateUtil::GetCurSmplReplDetail();
        if (details != nullptr) {
            CSampleResultsHandler::GetInstance()->SetSampleRepl(details);
        }
    }

    void MarkEndOfReplicate() const {
        // Run and GoToNextState both call this, so the count is updated twice for one replicate.
        if (!WakeUpCleanUp()) {
            Machine().SetChangeMarker(CStateMachine1::kEndOfReplicate, true);
            Status().UpdateEOReplChangeCnt();
        }
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateCalculateData() {
    return std::make_unique<CStateCalculateData>();
}
