#pragma once

// What the result calculation's files share: its text ids, the debug and
// run-log lines, the lists of a kind, the sample-type and mode groups, the
// guarded arithmetic and the detectors' signal blocks and peaks.
#include "analyzer_engine/core_interface/core_interface.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/toc_gen_util.h"

class CStateMachine1;
class CTOCRawSignalDataBuffer;
class CTOCSmplReplDetails;
class CTOCSmplReplResults;
class TOCMethodStruct;
class TOCMthCalibAnaStd;
class TOCMthCalibAnaStruct;

namespace result_text {
inline constexpr UINT kSwitchingMethod = 246;
inline constexpr UINT kRawSignalNotSaved = 2138;
inline constexpr UINT kNoCalibSlope = 9300;
inline constexpr UINT kAreaNotANumber = 9301;
inline constexpr UINT kCalibSlotsFull = 9302;
inline constexpr UINT kRawSignalNotQueued = 9303;
// The messages of a concentration out of the relays' range, by kind.
inline constexpr UINT kTOCOutOfRange = 2192;
inline constexpr UINT kTICOutOfRange = 2210;
inline constexpr UINT kPOCOutOfRange = 2580;
inline constexpr UINT kTNbOutOfRange = 2198;
inline constexpr UINT kTCOutOfRange = 2343;
} // namespace result_text

namespace result_support {

// The user under which the result calculation stores and deletes files.
inline const CString kFileUser = _T("qxctoc");

void Debug(const CString& text);

// The text of `id` formatted with the arguments, as a run-log entry.
template <class... Args> void RunLog(RunLogType type, UINT id, const Args&... args) {
    CString text;
    text.Format(TOCGenUtil::LoadStringW(id), args...);
    CCoreInterface::AddLog(text, type, 0);
}

// The replicate list of a kind bit; null for another value or no record.
OwnedList<CTOCSmplReplResults>* KindList(CTOCSmplReplDetails* details, int primaryAnalysis);

bool IsQCStandard(int sampleType);
bool IsCheckStandard(int sampleType);
bool IsSolidsMode(int analysisMode);
// A standard that enters the fit and the range: numbered, or with replicates.
bool TakesPart(const TOCMthCalibAnaStd& standard);

// Truncated toward zero; 0 for a value that is no finite number, clamped to
// the int range (figures loaded from files may hold anything).
int TruncToInt(double value);
// The square root of a radicand that rounding may have pushed below 0.
double RootOfSpread(double radicand);
// Mean, standard deviation and RSD (percent) from count, sum and sum of
// squares; 0 for what cannot be computed (n < 2 gives no spread).
struct Spread {
    double mean = 0.0;
    double sd = 0.0;
    double rsd = 0.0;
};
Spread SpreadOf(int n, double sum, double sumOfSquares);

// A blank sum of the sample in progress with the count of the included
// replicates in it; both null when the replicate adds to none.
struct BlankSum {
    double* sum = nullptr;
    int* count = nullptr;
};
// The flow path of a reagent blank whose second pass sums into its own
// entry.
inline constexpr int kReagentBlankOwnPath = 3;
// The reagent-blank sum a replicate of the detector adds to: in combustion
// the carbon result's (the nitrogen result of the same pass has no part in
// it), else by the machine's flow path and the detector.
BlankSum ReagentBlankSum(const CStateMachine1* machine, int detector);

// The method whose calibration list holds `calib` among the run's method
// slots; null when none does.
const TOCMethodStruct* OwnerMethod(const TOCMthCalibAnaStruct* calib);

// ---- the detectors (0 CO2, 1 TNb) ----

// The detector's signal block; null without its handler.
CTOCRawSignalDataBuffer* SignalBuffer(int detector);
struct Peak {
    int start = -1;
    int end = -1;
    double area = 0.0;
};
// The peak the handler found on the fly; false without the handler.
bool ReadPeak(int detector, Peak& peak);
// Empties the detector's signal block for the next detection.
void EmptySignalBuffer(int detector);
// A line into the CO2 peak log (when peak logs are on).
void WritePeakLog(const CString& text);

} // namespace result_support
