/*
 * Frames each command for the concrete device: Answer records it, calls the device's Reply,
 * misshapes the result and enters the command in the timeline, all under one lock. That mutex is
 * not recursive, so a Reply implementation must not call Locked or the public accessors.
 */
#include "sim/instrument/devices/text_device_model.h"

namespace sim {

namespace {
// Commands kept; older ones are dropped so that long runs stay bounded.
constexpr std::size_t kKeptCommands = 10000;
} // namespace

std::string TextDeviceModel::Answer(std::string_view command) {
    std::lock_guard lock(m_mutex);
    if (m_commands.size() == kKeptCommands)
        m_commands.pop_front();
    m_commands.emplace_back(command);
    // Cleared first because Reply calls RecordBusy just for some commands; otherwise a query would
    // enter the previous movement's time.
    m_busyRecorded = 0;
    m_pausesRecorded.clear();
    // "/1" or "^1": only address 1 answers, and the models see what follows.
    std::string reply;
    if (command.size() >= 2 && command[1] == '1')
        reply = Misshape(Reply(command.substr(2), m_faults), m_faults);
    if (m_timeline != nullptr)
        m_timeline->AddCommand(m_timelineDevice, command, m_busyRecorded, std::move(m_pausesRecorded));
    return reply;
}

std::string TextDeviceModel::Misshape(std::string reply, const TextFaults& faults) const {
    if (reply.empty())
        return reply;
    if (reply.back() == '\r')
        reply.pop_back();
    if (faults.badPrefix && reply.size() >= 2)
        reply[1] = '9';
    if (faults.nulInside && reply.size() >= 2)
        reply.insert(2, 1, '\0');
    // The CR counts towards the length, and a length of 0 must not wrap below zero. With length
    // 10, "/0`" is filled to 9 bytes and the CR makes 10.
    const std::size_t body = faults.length - (faults.noTerminator || faults.length == 0 ? 0 : 1);
    if (body > reply.size())
        reply.append(body - reply.size(), '5');
    if (!faults.noTerminator)
        reply.push_back('\r');
    return reply;
}

void TextDeviceModel::SetFaults(const TextFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

TextFaults TextDeviceModel::Faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void TextDeviceModel::SetTimeline(DeviceTimeline* timeline, TimelineDevice device) {
    std::lock_guard lock(m_mutex);
    m_timeline = timeline;
    m_timelineDevice = device;
}

std::vector<std::string> TextDeviceModel::Commands() const {
    std::lock_guard lock(m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

} // namespace sim
