#pragma once

// What the pass/fail checks of QC, check-standard, calibration, QC-blank and
// SST results share: their text ids, the method and calibration they judge
// by, the window test, the failure count, and the run actions a failure
// takes (pause, abort, failure relays).
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/status/status_enums.h"
#include "shared_types/util/toc_gen_util.h"

class TOCMethodStruct;
class TOCMthCalibAnaStruct;

namespace pass_fail_text {
inline constexpr UINT kCheckStdFailed = 287;
inline constexpr UINT kQCFailed = 289;
inline constexpr UINT kCalibrationFailed = 290;
inline constexpr UINT kQCBlankFailed = 459;
inline constexpr UINT kSSTFailed = 460;
} // namespace pass_fail_text

namespace pass_fail {

// The run actions a failure takes; the engine's own unless a test replaced
// them.
struct RunActions {
    std::function<int(StateMachineID machine, UINT textId)> pause;
    std::function<int(CString user, CString& error, CString reason)> abort;
    std::function<int(StateMachineID machine, RelayPurpose purpose, UINT textId)> relay;
};
// Replaces the actions; an empty member keeps the engine's own.
void SetRunActionsForTesting(RunActions actions);

int Pause(int stateMachineID, UINT textId);
// Signals a failure relay purpose with its text, value 0.
int SignalFailureRelay(int stateMachineID, RelayPurpose purpose, UINT textId);

// Aborts the run as the core's user: the status text becomes the status
// record's last system error, the reason goes with the abort. The abort's
// own error text is dropped: the check's result does not depend on it.
void AbortWithTexts(const CString& status, const CString& reason);
// The same with both texts loaded by id and formatted with the arguments.
template <class... Args> void AbortRun(UINT statusTextId, UINT reasonTextId, const Args&... args) {
    CString status;
    status.Format(TOCGenUtil::LoadStringW(statusTextId), args...);
    CString reason;
    reason.Format(TOCGenUtil::LoadStringW(reasonTextId), args...);
    AbortWithTexts(status, reason);
}

// Releases the multiplexing lock for the machine when anyone holds it.
void ReleaseMultiplexingIfHeld(int stateMachineID);

// The machine's active method; null when there is none.
TOCMethodStruct* ActiveMethod(int stateMachineID);
// The method's calibration of its "Primary Analysis Mode"; null when none.
TOCMthCalibAnaStruct* PrimaryCalibration(const TOCMethodStruct& method);
// The calibration is marked as calibrated.
bool IsCalibrated(const TOCMthCalibAnaStruct& calib);

// Both limits belong to the window; a figure or limit that is not a finite
// number never lies within it.
bool InWindow(double value, double low, double high);
// A tolerance stored as double but judged at float precision.
double AsFloat(double value);

// The failure count after a failure: none becomes the first, the first
// becomes the second only while its re-run is running (state 2).
int NextFailureCount(int count, int rerunState);

// The kind's run-wide note after a failure of `note`: the note itself for
// the kind's first failure in the run, 2 ("Fail") for any later one.
// Returns the new value (`note` for a kind outside the five).
int RecordKindFailure(int kind, int note);

} // namespace pass_fail
