#pragma once

// What the EPC and EFC calibrations share: the progress block that the
// panel follows through the status record (held and published under one
// lock), the step worker thread that one calibration runs at a time, and the
// pressure/flow register limits of validation set points.
#include <functional>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/module_status.h"

namespace calibration {

class Progress {
public:
    // Step `step`, in-progress flag, every reading cleared, published.
    void SetStep(int step, int inProgress);
    // Changes the block under the lock and publishes it.
    void Update(const std::function<void(EpcEfcCalibStatusData&)>& change);
    EpcEfcCalibStatusData Get() const;
    // Takes the block last published (a calibration that starts again).
    void Reload();
    // Step 1, everything else 0 (not published).
    void Reset();

private:
    void PublishLocked();

    mutable std::mutex m_lock;
    EpcEfcCalibStatusData m_block{1, 0, 0, 0, 0.0F, 0.0F, 0, 0};
};

// The worker of the step requests: one at a time.
class StepWorker {
public:
    // Starts `body` under an exception guard that writes the exception file
    // of `name` (the tag is the name's last part followed by
    // "ThreadException"; with raise set, it also raises the thread error
    // with the two texts). False, with a text, while the last step's thread
    // still runs or when no thread can be started.
    bool Start(const CString& name, bool raise, UINT messageText, UINT detailText, std::function<void()> body,
               CString& error);
    // True when the last worker has ended within ms (or none was started).
    bool Wait(DWORD ms) const;
    bool Running() const;

private:
    mutable std::mutex m_lock;
    platform::Thread m_thread;
};

// Whether a value fits a 16-bit set-point register at the given scale.
bool FitsRegister(float value, float scale);
// A gauge reading or measured flow the constants may be made from.
bool IsUsableMeasurement(float value);

// Waits until more than `totalMs` have passed, publishing the elapsed whole
// seconds in byReadingCount once a second; ends early on a device shut-down.
void Equilibrate(Progress& progress, DWORD totalMs);

// The text for a step refused because the last step still runs.
CString StepBusyText();

} // namespace calibration
