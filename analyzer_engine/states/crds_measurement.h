#pragma once

// The CRDS steps that the CRDS states and the Detect states' CRDS process
// share: the settings they time themselves by, the sniff that measures the
// Solids-EFC sample split, the pulse with that split, and the pulse
// response.
#include <functional>

#include "platform/os/wintypes.h"

namespace crds_measurement {

// Extended system-error bits of the pulse steps (the split's is the
// macros' Solids-EFC bit).
inline constexpr DWORD kPulseExecuteBit = 0x100000;
inline constexpr DWORD kPulseResponseBit = 0x200000;

// The split a sniff may hand on, in percent.
inline constexpr float kLowestSplit = 5.0f;
inline constexpr float kHighestSplit = 100.0f;

// Run-log warnings of missing settings blocks.
inline constexpr UINT kRingdownSettingsMissing = 9375;
inline constexpr UINT kDrainSettingsMissing = 9376;

struct RingdownTimes {
    DWORD sniffMs = 0;
    DWORD baselineMs = 0;
    DWORD pulseMs = 0;
    bool firstSniffForAll = false;
};
// The CRDS settings; without the block its defaults, with a run-log warning.
RingdownTimes ReadRingdownTimes();
// The drain's pressurize time; without the block 5 s, with a warning.
DWORD DrainPressurizeMs();

// Whether the next CRDS sample needs a sniff: yes unless "Use first Sniff
// for all CRDS Samples" is on and a sniff has measured the run's split
// (also yes without the CRDS settings).
bool SniffNeeded();

// The sniff macro's result when it failed or measured no usable split
// (nothing stored then: the next sample sniffs again). Otherwise the split
// becomes the run's sniff split, is sent to the Solids-EFC, and the send's
// result is returned (a failure raises its system error). An abort found
// (`aborted`) between the measurement and the send gives -1 at once.
int Sniff(const std::function<bool()>& aborted);
// The split a successful sniff may hand on: 5 to 100 %.
bool UsableSplit(float split);
// Sends the split to the Solids-EFC; a failure raises its system error.
int SendSplit(float split);

// Sends the run's sniff split to the Solids-EFC when one is available, and
// only when that succeeded executes the pulse: the last result, negative
// results with their system errors raised.
int Pulse();

// The pulse-response macro's result; a failure raises its system error.
int PulseResponse();

} // namespace crds_measurement
