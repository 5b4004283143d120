#pragma once

// The waits of a run, kept only while a test or a bench has switched the
// record on: the fixed waits of the states (CState1::WaitWithAbortCheck) and
// of the macros (CTOCHardwareResource::SleepUnlessAborted, the drain's timed
// steps), each with its
// platform start tick and the milliseconds asked for, and each detection's
// wait for the detector's peak end, from the detection's start for as long
// as it lasted. It lets a whole run's delays be told apart from the time
// the software itself takes. Off, a wait costs one atomic load.
// Thread-safe; at most kKept waits are kept.
#include <cstddef>
#include <vector>

#include "platform/os/wintypes.h"

namespace state_wait_record {

struct Wait {
    DWORD start = 0; // platform tick at which the wait began
    DWORD ms = 0;    // as asked for, whether or not an abort ended it early
    int machine = 0; // the state machine's id, 0 for a macro's wait
    int state = 0;   // the waiting state's STATES_ENUM value, 0 for a macro's
};

inline constexpr std::size_t kKept = 100000;

// On: forgets what was kept and keeps every wait from now on. Off: stops
// and forgets.
void Keep(bool keep);
// The waits kept, in the order they began.
std::vector<Wait> Waits();
// Called by the wait itself.
void Note(const Wait& wait);

} // namespace state_wait_record
