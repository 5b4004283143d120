/*
 * Holds the shared rules of the result calculation: which list or blank sum a result belongs to,
 * which group a sample type or mode falls into, and arithmetic that stays defined for zero counts
 * and non-finite values. Nothing is stored here; the lookups return pointers into records and
 * statics kept elsewhere, so writing through a BlankSum changes the running total itself. A lookup
 * that finds nothing yields null, which callers have to test.
 */
#include "analyzer_engine/signal/result_calculator_support.h"

#include <cmath>
#include <limits>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/records/replicate.h"

namespace result_support {

void Debug(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

OwnedList<CTOCSmplReplResults>* KindList(CTOCSmplReplDetails* details, int primaryAnalysis) {
    return details != nullptr ? details->GetSampleReplicateResultList(static_cast<PrimaryAnalysisMode>(primaryAnalysis))
                              : nullptr;
}

bool IsQCStandard(int sampleType) {
    return sampleType >= 2 && sampleType <= 5;
}

// Shares no value with the QC standards' range of 2 to 5, so a sample type is never in both
// groups.
bool IsCheckStandard(int sampleType) {
    return (sampleType >= 6 && sampleType <= 15) || sampleType == 26 || sampleType == 27;
}

bool IsSolidsMode(int analysisMode) {
    return analysisMode >= 27 && analysisMode <= 30;
}

bool TakesPart(const TOCMthCalibAnaStd& standard) {
    return standard.nStdNo != 0 || standard.nNoOfRepls != 0;
}

int TruncToInt(double value) {
    // Comes before the clamp because NaN fails both comparisons and would reach the cast, which is
    // undefined for it. Infinity also gives 0 here, not a limit of int.
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value < kLowest ? kLowest : value > kHighest ? kHighest : value));
}

double RootOfSpread(double radicand) {
    return radicand > 0.0 ? std::sqrt(radicand) : 0.0;
}

// For the values 2 and 4, n is 2, the sum 6 and the sum of squares 20: the mean is 3, the radicand
// (40 - 36) / 2 = 2, the sd about 1.41 and the rsd about 47.1.
Spread SpreadOf(int n, double sum, double sumOfSquares) {
    Spread spread;
    if (n <= 0) {
        return spread;
    }
    spread.mean = sum / n;
    // A mean of 0 leaves sd at 0 as well as rsd, since the division by the mean is guarded
    // together with the spread.
    if (n > 1 && spread.mean != 0.0) {
        // The cast makes n * (n - 1) a double product, which cannot overflow int for large counts.
        spread.sd = RootOfSpread((n * sumOfSquares - sum * sum) / (static_cast<double>(n) * (n - 1)));
        spread.rsd = spread.sd / spread.mean * 100.0;
    }
    return spread;
}

BlankSum ReagentBlankSum(const CStateMachine1* machine, int detector) {
    using Util = CTOCStateUtil;
    if (CTOCHardwareResource::GetOxidationMode() == 2) {
        return detector == 0 ? BlankSum{&Util::ms_dReagentBlankArea, &Util::ms_nReagentBlankCount}
                             : BlankSum{};
    }
    const bool ownPath = machine != nullptr && machine->GetFlowPath() == kReagentBlankOwnPath;
    // The own flow path wins over the detector: it gives entry 1 for both. Otherwise detector 1
    // uses entry 6 and detector 0 entry 2, also when the machine is null.
    const int entry = ownPath ? 1 : detector == 1 ? 6 : 2;
    return BlankSum{&Util::ms_adReagentBlankWork[entry], &Util::ms_anReagentBlankWorkCount[entry]};
}

// Matches by address, not by content, so a calibration taken from a copied method, such as the one
// in Replicate, is not found unless its pointers are shared with a slot.
const TOCMethodStruct* OwnerMethod(const TOCMthCalibAnaStruct* calib) {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    if (calib == nullptr || params == nullptr) {
        return nullptr;
    }
    for (const TOCMethodStruct* method :
         {params->GetCurrCalibActiveMethod(), params->GetActiveMethodForStateMC(SM_FIRST),
          params->GetActiveMethodForStateMC(SM_SECOND), params->GetCurrActiveMethod()}) {
        if (method == nullptr) {
            continue;
        }
        for (POSITION position = method->lstCalibAna.GetHeadPosition(); position != nullptr;) {
            if (method->lstCalibAna.GetNext(position) == calib) {
                return method;
            }
        }
    }
    return nullptr;
}

} // namespace result_support
