#pragma once

// The waits of a run, kept only while a test or a bench has switched the
// record on. It lets a whole run's delays be told apart from the time the
// software itself takes, and the chemistry's own time (kProcess, kPeak) from
// the waits the run's design adds to it. Off, a wait costs one atomic load.
// Thread-safe; at most kKept waits are kept.
#include <cstddef>
#include <vector>

#include "platform/os/wintypes.h"

namespace state_wait_record {

enum class Kind {
    // A fixed wait of a state (CState1::WaitWithAbortCheck) or a macro
    // (CTOCHardwareResource::SleepUnlessAborted, the drain's timed steps),
    // for the milliseconds asked for.
    kFixed,
    // A sparge or a reaction: from its start for the method's time.
    kProcess,
    // A detection, from its start until the processing of its peak had ended
    // (the points' way through the reader and the tail after the peak).
    kDetection,
    // A detection's peak: from the detection's start for as many seconds as
    // its points took to reach the peak's end.
    kPeak,
    // A state's timed part, from its timer's start: the state lasts its
    // estimated time however quickly its work is done. When the work was
    // quicker, until the wait after it ended, which the state-time updater's
    // once-a-second measure lengthens; else for the estimated time.
    kStateTime,
    // One sleep of a device poll (the syringe pump's or the autosampler's
    // readiness), as asked for: the device's work and the poll's interval
    // after it.
    kDevicePoll,
    // A machine's wait for a shared-stage lock, from when the other machine
    // freed it until the wait's next look found it free.
    kHandOver,
};

struct Wait {
    DWORD start = 0; // platform tick at which the wait began
    DWORD ms = 0;    // as the kind says
    int machine = 0; // the state machine's id, 0 for a macro's wait
    int state = 0;   // the waiting state's STATES_ENUM value, 0 for a macro's
    Kind kind = Kind::kFixed;
};

inline constexpr std::size_t kKept = 100000;

// On: forgets what was kept and keeps every wait from now on. Off: stops
// and forgets.
void Keep(bool keep);
// The waits kept, in the order they were noted.
std::vector<Wait> Waits();
// Called by the wait itself.
void Note(const Wait& wait);
// Whether waits are being kept: lets a wait skip working out what it would
// note.
bool Keeping();

} // namespace state_wait_record
