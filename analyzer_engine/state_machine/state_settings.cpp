/*
 * Turns time spans into int milliseconds: SpanToMs reduces a span to whole seconds, and
 * SecondsToMs does the range check, the clamp and the log line for both.
 */
#include "analyzer_engine/state_machine/state_settings.h"

#include <limits>

#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/status/time_span_ext.h"

namespace state_settings {

int SpanToMs(const CTimeSpanExt& span, const char* field, StateMachineID machine) {
    return SecondsToMs(span.GetTotalSeconds(), field, machine);
}

int SecondsToMs(long long seconds, const char* field, StateMachineID machine) {
    // The division rounds down to 2147483, so the largest product below, 2147483000, still fits an
    // int; 2147484 seconds is clamped.
    constexpr long long kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    if (seconds >= 0 && seconds <= kMaxSeconds) {
        return static_cast<int>(seconds * 1000);
    }
    const int ms = seconds < 0 ? 0 : std::numeric_limits<int>::max();
    CString line;
    line.Format(_T("SM %d - %s of %lld seconds is out of range; %d ms is used instead\n"), static_cast<int>(machine),
                CString(field).GetString(), seconds, ms);
    CStateMachineController1::WriteToDebugFile(line);
    return ms;
}

} // namespace state_settings
