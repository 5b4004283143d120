#pragma once

// What reached each device of the bus line, in order, with the platform time
// at which the device took it in: the syringe pump's and the XYZ
// autosampler's commands as sent (prefix included, without the CR), and the
// main board's valve-bank and control-register writes decoded to valve names.
// Tests read it as entries or print it as a table for golden transcripts.
// Thread-safe; long runs keep only the latest entries.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wintypes.h"

namespace sim {

enum class TimelineDevice { Syringe, Xyz, ValveBankA, ValveBankB, Control };

// A pause a command asks for within its busy time (the pump's "M" steps).
struct TimelinePause {
    DWORD offsetMs = 0; // from the command's time
    DWORD ms = 0;
};

struct TimelineEntry {
    DWORD time = 0; // platform ticks
    TimelineDevice device = TimelineDevice::Syringe;
    // Text devices: the command as sent. Valve banks: the valves on after the
    // write, by name ("-" for none). Control register: the value in hex.
    std::string what;
    // Valve banks and the control register: the register after and before
    // the write.
    std::uint16_t value = 0;
    std::uint16_t previous = 0;
    // A status poll ("/1" of the pump, "^1STATUS" of the sampler).
    bool statusQuery = false;
    // Text devices: how long the command keeps the device busy (its strokes,
    // turns, pauses or movements); 0 for a query or a refused command.
    DWORD busyMs = 0;
    // The pauses within that time, in order; the rest is movement.
    std::vector<TimelinePause> pauses;
};

struct TimelineTableOptions {
    bool times = false;          // a first column with the time since `origin`
    DWORD origin = 0;            // 0: the first entry's time
    DWORD roundMs = 100;         // times rounded to this (at least 1)
    bool collapseQueries = true; // a run of one device's status polls is one row
    bool valveChanges = true;    // valve rows add "[+on -off]" against the previous value
};

class DeviceTimeline {
public:
    explicit DeviceTimeline(std::size_t keep = 100000) : m_keep(keep) {}

    void AddCommand(TimelineDevice device, std::string_view command, DWORD busyMs = 0,
                    std::vector<TimelinePause> pauses = {});
    void AddRegister(TimelineDevice device, std::uint16_t value, std::uint16_t previous);

    std::vector<TimelineEntry> Entries() const;
    // Entries recorded since the start, including those no longer kept.
    std::size_t Length() const;
    void Clear();

private:
    void Add(TimelineEntry entry);

    const std::size_t m_keep;
    mutable std::mutex m_mutex;
    std::deque<TimelineEntry> m_entries;
    std::size_t m_total = 0;
};

// "syringe", "xyz", "bank A", "bank B", "control".
std::string_view TimelineDeviceName(TimelineDevice device);

// The names of the valves on in a bank value, in bit order, separated by one
// blank; "-" when none is on. Bank A: C1_Drain C1_Flow C1_Select C2_Drain
// C2_Flow C2_Select A_Spare7 A_Spare8; bank B: Smpl_Sprg C1_Carrier
// C2_Carrier B_Spare4 B_Spare5 EPC_Dsbld EFC_Dsbld Fan.
std::string ValveNames(TimelineDevice bank, std::uint16_t value);

// One line per row: [time ms, right-aligned]  device (padded)  what, each
// line ending in '\n'. A collapsed run of status polls shows the poll
// followed by " ..." once, whatever its length.
std::string FormatTimelineTable(const std::vector<TimelineEntry>& entries,
                                const TimelineTableOptions& options = {});

} // namespace sim
