/*
 * Records commands and register writes in a bounded queue and prints such records as a text table.
 * AddCommand and AddRegister fill in an entry before taking the lock; Add then stamps and appends
 * it under the mutex that the readers and Clear share. Entries hands out a copy, so the table is
 * formatted without holding up the threads that record. Valve names are looked up by bit number,
 * both for an entry's text and for its list of changes.
 */
#include "sim/instrument/bus/device_timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/os/clock.h"

namespace sim {

namespace {

// The position in the array is the bit number in the register, so reordering the names would
// relabel the valves.
constexpr std::array<std::string_view, 8> kBankA = {"C1_Drain", "C1_Flow",  "C1_Select", "C2_Drain",
                                                    "C2_Flow",  "C2_Select", "A_Spare7",  "A_Spare8"};
constexpr std::array<std::string_view, 8> kBankB = {"Smpl_Sprg", "C1_Carrier", "C2_Carrier", "B_Spare4",
                                                    "B_Spare5",  "EPC_Dsbld",  "EFC_Dsbld",  "Fan"};

bool IsValveBank(TimelineDevice device) {
    return device == TimelineDevice::ValveBankA || device == TimelineDevice::ValveBankB;
}

const std::array<std::string_view, 8>& BankNames(TimelineDevice bank) {
    return bank == TimelineDevice::ValveBankB ? kBankB : kBankA;
}

bool IsStatusQuery(TimelineDevice device, std::string_view command) {
    return (device == TimelineDevice::Syringe && command == "/1") ||
           (device == TimelineDevice::Xyz && command == "^1STATUS");
}

// "[+C1_Drain -C1_Flow]", or nothing when the write changed no valve.
std::string Changes(const TimelineEntry& entry) {
    std::string text;
    const auto& names = BankNames(entry.device);
    // Two passes put the valves turned on before those turned off. For bank A, previous 0x05 and
    // value 0x03 give "[+C1_Flow -C1_Select]"; bit 0 is set in both and is not listed.
    for (int sign = 0; sign < 2; ++sign) {
        for (unsigned bit = 0; bit < names.size(); ++bit) {
            const bool now = (entry.value >> bit) & 1U;
            const bool before = (entry.previous >> bit) & 1U;
            if (now != before && now == (sign == 0)) {
                text += text.empty() ? "[" : " ";
                text += (now ? "+" : "-") + std::string(names[bit]);
            }
        }
    }
    return text.empty() ? text : text + "]";
}

} // namespace

void DeviceTimeline::AddCommand(TimelineDevice device, std::string_view command, DWORD busyMs,
                                std::vector<TimelinePause> pauses) {
    TimelineEntry entry;
    entry.device = device;
    entry.what = std::string(command);
    entry.statusQuery = IsStatusQuery(device, command);
    entry.busyMs = busyMs;
    entry.pauses = std::move(pauses);
    Add(std::move(entry));
}

void DeviceTimeline::AddRegister(TimelineDevice device, std::uint16_t value, std::uint16_t previous) {
    TimelineEntry entry;
    entry.device = device;
    entry.value = value;
    entry.previous = previous;
    if (IsValveBank(device)) {
        entry.what = ValveNames(device, value);
    } else {
        // "0x", four digits and the terminating null take 7 of the 8 bytes.
        char text[8];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
        entry.what = text;
    }
    Add(std::move(entry));
}

void DeviceTimeline::Add(TimelineEntry entry) {
    std::lock_guard lock(m_mutex);
    // The time is taken under the lock, so that the queue's order is also the order in which the
    // times were read.
    entry.time = platform::Clock::GetTickCount();
    m_entries.push_back(std::move(entry));
    // One entry comes in and at most one goes out, which holds the queue to m_keep entries while
    // m_total goes on counting.
    if (m_entries.size() > m_keep)
        m_entries.pop_front();
    ++m_total;
}

std::vector<TimelineEntry> DeviceTimeline::Entries() const {
    std::lock_guard lock(m_mutex);
    return {m_entries.begin(), m_entries.end()};
}

std::size_t DeviceTimeline::Length() const {
    std::lock_guard lock(m_mutex);
    return m_total;
}

void DeviceTimeline::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_total = 0;
}

std::string_view TimelineDeviceName(TimelineDevice device) {
    switch (device) {
    case TimelineDevice::Syringe:
        return "syringe";
    case TimelineDevice::Xyz:
        return "xyz";
    case TimelineDevice::ValveBankA:
        return "bank A";
    case TimelineDevice::ValveBankB:
        return "bank B";
    case TimelineDevice::Control:
        return "control";
    }
    return "?";
}

std::string ValveNames(TimelineDevice bank, std::uint16_t value) {
    std::string names;
    const auto& all = BankNames(bank);
    for (unsigned bit = 0; bit < all.size(); ++bit) {
        // Bank A with 0x05 gives "C1_Drain C1_Select"; bits above 7 have no name and are ignored.
        if ((value >> bit) & 1U) {
            if (!names.empty())
                names += ' ';
            names += all[bit];
        }
    }
    return names.empty() ? "-" : names;
}

std::string FormatTimelineTable(const std::vector<TimelineEntry>& entries, const TimelineTableOptions& options) {
    std::string table;
    // An empty list keeps the origin as given, because front() needs an entry.
    const DWORD origin = options.origin != 0 || entries.empty() ? options.origin : entries.front().time;
    // At least 1, since the times are divided by it.
    const DWORD round = std::max<DWORD>(options.roundMs, 1);
    // A poll is left out when the device's previous entry was a poll too, so
    // a run of polls is one row whatever other devices did meanwhile.
    std::array<bool, 5> polling{};
    for (const TimelineEntry& entry : entries) {
        // Indexed by the enum's value, so the array needs a slot for every TimelineDevice.
        bool& previousWasPoll = polling[static_cast<std::size_t>(entry.device)];
        const bool skip = options.collapseQueries && entry.statusQuery && previousWasPoll;
        // Updated before the skip; another command of the same device ends the run, and its next
        // poll gets a row again.
        previousWasPoll = entry.statusQuery;
        if (skip)
            continue;
        std::string line;
        if (options.times) {
            // The signed difference stays right when the tick count wraps between the two times,
            // and is negative for an entry before the origin.
            const auto since = static_cast<std::int32_t>(entry.time - origin);
            // Rounds to the nearest multiple, halves away from zero: with 100, 1249 becomes 1200
            // and 1250 becomes 1300.
            const long long rounded = std::llround(static_cast<double>(since) / round) * round;
            char time[32];
            std::snprintf(time, sizeof time, "%8lld  ", rounded);
            line += time;
        }
        std::string device(TimelineDeviceName(entry.device));
        device.resize(9, ' ');
        line += device + entry.what;
        if (entry.statusQuery && options.collapseQueries)
            line += " ...";
        if (IsValveBank(entry.device) && options.valveChanges) {
            const std::string changes = Changes(entry);
            if (!changes.empty())
                line += "  " + changes;
        }
        table += line + "\n";
    }
    return table;
}

} // namespace sim
