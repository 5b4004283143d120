/*
 * Turns the signal of one replicate into a peak area and, depending on the row type, into a mass
 * and concentration, a blank sum or a standard's replicate. ProcessBufferedSignalData drives this:
 * it takes the peak first, since the other branches work from its area, then stores the raw data
 * file and stamps the result. Blank sums live in static members or behind ReagentBlankSum, and
 * standards build up in the working copies of the run parameters; CalculateCalibDataPerReplicate
 * reads both afterwards.
 */
#include <cmath>
#include <vector>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/result_calculator.h"
#include "analyzer_engine/signal/result_calculator_support.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using Util = CTOCStateUtil;
using result_support::Debug;

// The smallest sample volume (microlitres) a concentration is made from, as
// the single-precision figure it is kept in.
constexpr double kMinimumVolume = static_cast<double>(0.001f);

void Step(int step) {
    CString text;
    text.Format(_T("[CalculateSmplInfoPerReplicateForTOC] - Step %d.. \n"), step);
    Debug(text);
}

// Rows of these types get a mass and a concentration or carbon content. ProcessBufferedSignalData
// tests this before the blank and standard types, so a number added here would no longer reach
// those branches.
bool IsResultType(int type) {
    return type == SMPL_TYPE_SAMPLE || (type >= 2 && type <= 15) || (type >= 22 && type <= 24) || type == 26 ||
           type == 27;
}

// Returns null without a snapshot, and also when the block stored under the type is of another
// class, as dynamic_cast then fails. Callers have to test for it.
template <class Block> Block* SnapshotBlock(UnnamedConfigType type) {
    CUnnamedActiveConfigHandler* snapshot = CUnnamedActiveConfigHandler::GetInstance();
    if (snapshot == nullptr) {
        Debug(_T("Unnamed Active Config Handler pointer is NULL in ProcessBufferedSignalData method at CStateEndTC::Run"));
        return nullptr;
    }
    CString error;
    return dynamic_cast<Block*>(snapshot->GetUnnamedConfigStruct(type, error));
}

// The peak found on the fly; a peak area that is no finite number counts as
// no peak at all, so that it can reach no sum, fit or packet.
void TakePeak(CStateMachine1* machine, int detector, int replicate, CTOCSmplReplResults& result) {
    // Without on-the-fly detection the peak fields of the result stay as they were.
    if (machine == nullptr || !machine->IsOnTheFly()) {
        return;
    }
    result_support::Peak peak;
    if (!result_support::ReadPeak(detector, peak)) {
        Debug(_T("CTOCRawSignalDataHandler pointer is NULL during On-The-Fly flag checking in ")
              _T("ProcessBufferedSignalData method at CStateEndTC::Run"));
        return;
    }
    if (!std::isfinite(peak.area)) {
        result_support::RunLog(RUNLOG_ERROR, result_text::kAreaNotANumber, replicate);
        peak = result_support::Peak{0, 0, 0.0};
    }
    // A start of -1 is stored as 0. The area counts just with an end point above 0, so a start of
    // -1, an end of 0 and an area of 50 end up as 0, 0 and 0.0.
    result.nPeakStart = peak.start == -1 ? 0 : peak.start;
    result.nPeakEnd = peak.end;
    result.dArea = peak.end > 0 ? peak.area : 0.0;
    CString text;
    text.Format(_T("Data From On-The-Fly Peak Routine: Start Point = %d, End Point = %d, Area = %lf \n\n"),
                result.nPeakStart, result.nPeakEnd, result.dArea);
    Debug(text);
    if (CTOCQ750IniConfig::GetInstance()->UsePeakDetectionLogs) {
        result_support::WritePeakLog(text);
    }
}

// Area 1100, offset 100, response factor 0.0005 and dilution 2 give a mass of 1.0. In 500
// microlitres that is 1.0 / 500 x 1,000,000 = 2000 as the concentration. Solids modes return
// earlier, with carbon figures in place of a concentration.
void CalculateSampleResult(const CTOCActiveSequenceRow& row, double offsetArea, float responseFactor,
                           short dilutionFactor, double sampleVolume, CTOCSmplReplResults& result) {
    CResultCalculator calculator;
    Step(2);
    result.dMass = calculator.CalculateConcentration(result.dArea, offsetArea, responseFactor, dilutionFactor);
    Step(3);
    CTOCCnfgSolids solids;
    // The settings are copied into a local block, so a missing one leaves the defaults of
    // CTOCCnfgSolids in force.
    if (const CTOCCnfgSolids* block = SnapshotBlock<CTOCCnfgSolids>(UCT_CnfgSolids)) {
        solids = *block;
    }
    result.bSOMFlag = solids.bShowSOMEverywhere;
    if (result_support::IsSolidsMode(row.anaMode)) {
        // Check standards keep the mass worked out above; -1.0 marks that they have no carbon
        // figures.
        if (result_support::IsCheckStandard(row.smplType)) {
            result.dCarbon = -1.0;
            result.dPercentSOM = -1.0;
            return;
        }
        // A row without a sample mass holds 0 or a negative mark.
        result.dCarbon = row.dSampleMass > 0.0
                             ? calculator.CalculatePerQuantity(result.dMass, row.dSampleMass, 0.0, true) * 0.1
                             : 0.0;
        // With a carbon of 5.0 and a content of 50, this gives 5.0 / 0.5 = 10. The minimum of
        // -HUGE_VAL switches off the lower limit of CalculatePerQuantity, so the zero test here is
        // what guards the division.
        result.dPercentSOM = solids.dSOMCarbonContent != 0.0 && solids.bShowSOMEverywhere == 1
                                 ? calculator.CalculatePerQuantity(result.dCarbon, solids.dSOMCarbonContent * 0.01,
                                                                   -HUGE_VAL, true)
                                 : 0.0;
        return;
    }
    // The limit is 0.001f widened to double, slightly more than 0.001, so a volume of exactly
    // 0.001 falls below it and gives 0.
    const double perVolume = calculator.CalculatePerQuantity(result.dMass, sampleVolume, kMinimumVolume, false);
    Step(4);
    result.dConc = Util::RoundHalfUp(perVolume);
    Step(5);
}

// A restart makes this area the first of a new sum: with a sum of 30 over 3, an area of 12 gives
// 12 over 1 instead of 42 over 4.
void AddTo(double& sum, int& count, double area, bool restart) {
    sum = restart ? area : sum + area;
    count = restart ? 1 : count + 1;
}

void AddReagentBlank(CStateMachine1* machine, int detector, int replicate, double area) {
    const result_support::BlankSum blank = result_support::ReagentBlankSum(machine, detector);
    if (blank.sum == nullptr) {
        return;
    }
    bool restart = replicate == 1;
    if (CTOCHardwareResource::GetOxidationMode() == 2) {
        CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
        // In this mode the replicate number does not matter: the sum runs on across rows as long
        // as the method name stays the same.
        restart = params->GetCurrMthNm() != params->GetPrevMthNm();
    } else if (restart &&
               (machine == nullptr || machine->GetFlowPath() != result_support::kReagentBlankOwnPath)) {
        // The reagent blank's own pass replaces what its first pass left.
        CTOCSmplReplDetails* details = Util::GetCurSmplReplDetail();
        const std::vector<int> kinds =
            detector == 1 ? std::vector<int>{PRIMARY_TNB} : std::vector<int>{PRIMARY_TC, PRIMARY_TOC};
        for (int kind : kinds) {
            // DeleteAll destroys the stored results, so pointers to them end here. The current
            // replicate is not affected, as CalculateReplicate appends it later.
            if (OwnedList<CTOCSmplReplResults>* list = result_support::KindList(details, kind)) {
                owned_list::DeleteAll(*list);
            }
        }
    }
    AddTo(*blank.sum, *blank.count, area, restart);
}

// Fills the working replicate and adds to the running sums; KeepStandardReplicate completes it
// once the file name is known. Areas 10 and 12 leave 22 in dAvgArea and 244 in dStdDev, so neither
// field is a statistic until StandardStatistics has run on the stored standard.
void CollectStandardReplicate(int replicate, double area) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    TOCMthCalibAnaStdRepl* working = params->GetCalibStdReplInfo();
    TOCMthCalibAnaStd* standard = params->GetCalibStdInfo();
    if (working == nullptr || standard == nullptr) {
        return;
    }
    working->bExcluded = 0;
    working->bOutlierExcluded = 0;
    working->dArea = area;
    // While replicates run, the working standard keeps the area sum in the
    // mean field and the sum of squares in the deviation field.
    if (replicate == 1) {
        standard->dAvgArea = 0.0;
        standard->dStdDev = 0.0;
    }
    working->nReplNo = replicate;
    standard->dAvgArea += area;
    standard->dStdDev += area * area;
}

// Must run after the raw data file is stored, because it copies the file name from the result. The
// peak limits travel in dReplValue1 and dReplValue2.
void KeepStandardReplicate(const CTOCActiveSequenceRow& row, const CTOCSmplReplResults& result,
                           const COleDateTime& time) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    TOCMthCalibAnaStdRepl* working = params->GetCalibStdReplInfo();
    TOCMthCalibAnaStd* standard = params->GetCalibStdInfo();
    if (working == nullptr || standard == nullptr) {
        return;
    }
    working->oleDtsRepl = time;
    working->strRawFileName = result.strRawFileName;
    working->dReplValue1 = result.nPeakStart;
    working->dReplValue2 = result.nPeakEnd;
    // The list gets a copy of its own, since the single working replicate is filled again for the
    // next one.
    standard->lstReplicates.AddTail(new TOCMthCalibAnaStdRepl(*working));
    standard->nNoOfRepls = row.usReps;
}

} // namespace

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2. A value that is not finite
// becomes 0.
double CTOCStateUtil::RoundHalfUp(double value) {
    return std::isfinite(value) ? std::floor(value + 0.5) : 0.0;
}

// Returns -1 for an unknown detector or a missing result or row, before anything is changed. Other
// troubles, such as a missing peak handler or a file that was not stored, are not reflected in the
// return value.
int CTOCStateUtil::ProcessBufferedSignalData(CStateMachine1* stateMachine, int detector, CTOCSmplReplResults* result,
                                             CTOCActiveSequenceRow* row, int primaryAnalysis, int replicate,
                                             int offsetArea, float responseFactor, short dilutionFactor,
                                             double sampleVolume) {
    if ((detector != 0 && detector != 1) || result == nullptr || row == nullptr) {
        return -1;
    }
    // A missing detector block is just logged; the evaluation below does not use its settings.
    if (detector == 0 && SnapshotBlock<CTOCCnfgCO2Detector>(UCT_CnfgCO2Detector) == nullptr) {
        Debug(_T("CTOCCnfgCO2Detector pointer is NULL in ProcessBufferedSignalData method at CStateEndTC::Run"));
    }
    TakePeak(stateMachine, detector, replicate, *result);
    Step(1);
    const int type = row->smplType;
    if (IsResultType(type)) {
        CalculateSampleResult(*row, offsetArea, responseFactor, dilutionFactor, sampleVolume, *result);
    } else if (type == SMPL_TYPE_QC_BLANK) {
        const int kind = KindIndex(primaryAnalysis);
        // Kinds without an index have no QC blank sum, so their area is not added up.
        if (kind >= 0) {
            AddTo(ms_adQCBlankArea[kind], ms_anQCBlankCount[kind], result->dArea, false);
        }
    } else if (type == SMPL_TYPE_REAGENT_BLANK) {
        AddReagentBlank(stateMachine, detector, replicate, result->dArea);
    } else if (type == SMPL_TYPE_STANDARD) {
        Step(6);
        CollectStandardReplicate(replicate, result->dArea);
    }
    Step(7);
    result->nReplNum = replicate;
    result->pamMode = static_cast<PrimaryAnalysisMode>(primaryAnalysis);
    CString fileName;
    const int stored = StoreRawSignalDataFile(detector, fileName);
    Step(8);
    // A negative value means that no file was stored; the result then keeps the name it had.
    if (stored >= 0) {
        result->strRawFileName = fileName;
    }
    // Taken once, so that the result and the kept standard replicate carry the same time.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    if (type == SMPL_TYPE_STANDARD) {
        KeepStandardReplicate(*row, *result, now);
    }
    Step(9);
    result->oleDtsRepl = now;
    return 0;
}
