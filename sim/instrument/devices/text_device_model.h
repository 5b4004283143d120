#pragma once

// The common frame of the simulated text devices on the bus line: every
// command is recorded, answered by the device under its lock and the reply
// then misshaped by the faults a test injected (a missing CR, a reply longer
// than a reader takes, a wrong prefix, a NUL inside, a pump busy for ever, a
// forced error). Silence and split replies are faults of the bus slave.
// Thread-safe.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/instrument/bus/bus_device.h"
#include "sim/instrument/bus/device_timeline.h"

namespace sim {

class Plant;
using TextPlantAccess = std::function<void(const std::function<void(Plant&)>&)>;

struct TextFaults {
    bool noTerminator = false; // the reply lacks its CR
    std::size_t length = 0;    // when not 0: the reply is filled up to this many bytes (its CR included)
    bool badPrefix = false;    // the reply begins "/9" or "^9" in place of "/0" or "^0"
    bool nulInside = false;    // a NUL byte follows the prefix
    bool busyForever = false;  // the pump never becomes ready; the sampler's next movement never ends
    char errorLetter = 0;      // the pump answers everything with this status character
    int errorCode = 0;         // the sampler fails its next movement with "Error-0nn"

    bool operator==(const TextFaults&) const = default;
};

class TextDeviceModel : public TextDevice {
public:
    std::string Answer(std::string_view command) final;

    void SetFaults(const TextFaults& faults);
    TextFaults Faults() const;
    // Commands received (prefix included, without their CR), oldest first.
    std::vector<std::string> Commands() const;
    // Every command received from now on is also entered in `timeline` as
    // `device`; null stops it. The timeline must outlive the model's use.
    void SetTimeline(DeviceTimeline* timeline, TimelineDevice device);

protected:
    TextDeviceModel() = default;
    // The reply, CR included, to a command without its prefix and address,
    // with the device lock held.
    virtual std::string Reply(std::string_view command, const TextFaults& faults) = 0;
    // The device lock, for a model's own accessors.
    std::unique_lock<std::mutex> Locked() const { return std::unique_lock(m_mutex); }
    // Called from Reply when the command keeps the device busy for ms, of
    // which `pauses` are waits it asked for; the timeline enters them with
    // the command.
    void RecordBusy(DWORD ms, std::vector<TimelinePause> pauses = {}) {
        m_busyRecorded = ms;
        m_pausesRecorded = std::move(pauses);
    }

private:
    std::string Misshape(std::string reply, const TextFaults& faults) const;

    mutable std::mutex m_mutex;
    TextFaults m_faults;
    std::deque<std::string> m_commands;
    DeviceTimeline* m_timeline = nullptr;
    DWORD m_busyRecorded = 0;
    std::vector<TimelinePause> m_pausesRecorded;
    TimelineDevice m_timelineDevice = TimelineDevice::Syringe;
};

} // namespace sim
