/*
 * Carries out sampler movements at once in its own state and represents their duration by a busy
 * window. Reply answers the queries itself and passes other commands to Movement, which returns 0
 * or a negated error code; the outcome is kept for STATUS and LASTERR. After an accepted movement
 * UpdateVial tells the plant which vial the needle is in.
 */
#include "sim/instrument/devices/xyz_sampler.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/os/clock.h"
#include "sim/instrument/physics/plant.h"

namespace sim {

namespace {

constexpr int kIllegalParameter = 1;
constexpr int kXRange = 2;
constexpr int kYRange = 3;
constexpr int kIllegalCommand = 5;
constexpr int kPortNotValid = 7;
constexpr int kMaxDownError = 12;

// The whole text as a number; -1 when it is not one (digits only).
int Number(std::string_view text) {
    // Checking where parsing stopped rejects trailing characters, so "12a" gives -1 and not 12.
    int value = -1;
    if (text.empty() || text.size() > 9 ||
        std::from_chars(text.data(), text.data() + text.size(), value).ptr != text.data() + text.size())
        return -1;
    return value;
}

std::string ErrorData(int code) {
    char text[24];
    std::snprintf(text, sizeof text, "Error-%03d", code);
    return text;
}

} // namespace

XyzSampler::XyzSampler(TextPlantAccess plant) : m_plant(std::move(plant)) {}

int XyzSampler::VialUnderNeedle() const {
    const auto lock = Locked();
    // A selected vial counts only while the needle is down; 0 means none.
    return m_depth > 0 ? m_vial : 0;
}

int XyzSampler::LastError() const {
    const auto lock = Locked();
    return m_lastError;
}

bool XyzSampler::Busy() const {
    return platform::Clock::GetTickCount() - m_busyFrom < m_busyMs;
}

std::string XyzSampler::Reply(std::string_view command, const TextFaults& faults) {
    // Once the endless-busy fault is lifted, the next command of any kind, even a query, frees the
    // sampler.
    if (m_stuck && !faults.busyForever) {
        m_stuck = false;
        m_busyMs = 0;
    }
    if (command == "STATUS")
        return std::string("^0|") + (m_fault ? "E" : Busy() ? "0" : "1") + "\r";
    if (command == "LASTERR")
        return "^0|" + ErrorData(m_lastError) + "\r";
    if (command == "VER")
        return std::string("^0|") + kVersion + "\r";
    DWORD ms = 0;
    // A busy sampler refuses before Movement runs, so position and depth stay as they were, but
    // the refusal still becomes the last error.
    int result = Busy() ? -kIllegalCommand : Movement(command, ms);
    // An injected error keeps the new position and still answers a plain "^0"; the failure shows
    // through STATUS and LASTERR. A command refused on its own account returns its error at once
    // and leaves the busy window and the plant alone.
    if (result >= 0 && faults.errorCode != 0)
        result = -faults.errorCode; // carried out, then failed
    m_lastError = result < 0 ? -result : 0;
    m_fault = result < 0;
    if (result < 0 && faults.errorCode == 0)
        return "^0|" + ErrorData(m_lastError) + "\r";
    m_busyFrom = platform::Clock::GetTickCount();
    m_stuck = faults.busyForever;
    m_busyMs = m_stuck ? std::numeric_limits<DWORD>::max() : ms;
    RecordBusy(m_busyMs);
    UpdateVial();
    return "^0\r";
}

int XyzSampler::Movement(std::string_view command, DWORD& ms) {
    if (command == "HOME" || command == "PARK") {
        m_vial = 0;
        m_depth = 0;
        ms = command == "HOME" ? kHomeMs : kTravelMs;
        return 0;
    }
    if (command == "UP") {
        m_depth = 0;
        ms = kNeedleMs;
        return 0;
    }
    if (command == "PMP ON" || command == "PMP OFF") {
        ms = kSettingMs;
        return 0;
    }
    if (command.starts_with("TRAY=")) {
        ms = kSettingMs;
        return Number(command.substr(5)) < 0 ? -kIllegalParameter : 0;
    }
    if (command.starts_with("DOWN=")) {
        const int depth = Number(command.substr(5));
        if (depth < 0)
            return -kIllegalParameter;
        if (depth > kMaxDown)
            return -kMaxDownError;
        m_depth = depth;
        ms = kNeedleMs;
        return 0;
    }
    if (command.starts_with("STD=")) {
        const int standard = Number(command.substr(4));
        // Malformed text is an illegal parameter, while a number outside the range, 0 included, is
        // an invalid port.
        if (standard < 1 || standard > kStandards)
            return standard < 0 ? -kIllegalParameter : -kPortNotValid;
        // The offset sets standards apart in the shared vial number: standard 2 becomes 1002.
        m_vial = 1000 + standard;
        m_depth = 0;
        ms = kTravelMs;
        return 0;
    }
    if (command.starts_with("TUBE-")) {
        std::string_view rest = command.substr(5);
        // Row, column and depth are cut off in turn. When a field is missing, rest is empty and
        // Number returns -1, so a short command is refused. Nothing is stored until all three pass
        // their range checks.
        int numbers[3];
        for (int& number : numbers) {
            const std::size_t dash = rest.find('-');
            number = Number(rest.substr(0, dash));
            if (number < 0)
                return -kIllegalParameter;
            rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
        }
        if (!rest.empty())
            return -kIllegalParameter;
        if (numbers[0] >= kRows)
            return -kXRange;
        if (numbers[1] >= kColumns)
            return -kYRange;
        if (numbers[2] > kMaxDown)
            return -kMaxDownError;
        // Numbering is row by row and starts at 1, as 0 stands for no vial: row 0, column 0 is
        // vial 1.
        m_vial = numbers[0] * kColumns + numbers[1] + 1;
        m_depth = numbers[2];
        ms = kTravelMs + (m_depth > 0 ? kNeedleMs : 0);
        return 0;
    }
    return -kIllegalCommand;
}

void XyzSampler::UpdateVial() {
    // Repeats the rule of VialUnderNeedle, which cannot be called here because the lock is already
    // held.
    const int vial = m_depth > 0 ? m_vial : 0;
    m_plant([&](Plant& plant) { plant.SetInput("sampler.vial", vial); });
}

} // namespace sim
