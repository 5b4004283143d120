/*
 * Answers pump commands by computing the end state at once and letting a tick-based busy window
 * stand in for the time a movement takes. Queries are served even while busy, whereas a step
 * program goes to RunProgram, which checks all of it before it changes plunger, port, speed and
 * plant inputs. Reply and its helpers run with the device lock already held by the base class, so
 * they read members directly; accessors such as Position take that lock themselves and must not be
 * called from there.
 */
#include "sim/instrument/devices/syringe_pump.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/os/clock.h"
#include "sim/instrument/physics/plant.h"

namespace sim {

namespace {

// A step's number: digits only, at most 9 of them; -1 when malformed.
int StepNumber(std::string_view text, std::size_t& i) {
    // The nine-digit cap keeps the value within int and, as RunProgram range-checks the position
    // after each step, keeps its sum from overflowing too.
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    int value = -1;
    if (i == start || i - start > 9 ||
        std::from_chars(text.data() + start, text.data() + i, value).ec != std::errc())
        return -1;
    return value;
}

} // namespace

SyringePump::SyringePump(TextPlantAccess plant, int syringeSizeUl)
    : m_plant(std::move(plant)), m_syringeSizeUl(syringeSizeUl) {}

DWORD SyringePump::StrokeMs(long long steps, int speed) {
    // The speed must not be 0, which RunProgram ensures by accepting V from 1 up. For 24000 steps
    // at V 5000, 24000 / 50 = 480, and times 10.417 that is about 5000 ms.
    const double ms = static_cast<double>(steps) / (speed * 0.01) * (5000.0 / 480.0);
    return static_cast<DWORD>(ms);
}

void SyringePump::SetConfigValues(int tildeV, int tildeY) {
    const auto lock = Locked();
    m_tildeV = tildeV;
    m_tildeY = tildeY;
}

int SyringePump::Position() const {
    const auto lock = Locked();
    return m_position;
}

int SyringePump::Port() const {
    const auto lock = Locked();
    return m_port;
}

int SyringePump::Backlash() const {
    const auto lock = Locked();
    return m_backlash;
}

bool SyringePump::Busy() const {
    // The unsigned difference stays right when the tick counter wraps; a comparison with a stored
    // end time would not.
    return platform::Clock::GetTickCount() - m_busyFrom < m_busyMs;
}

std::string SyringePump::Status(char status, const std::string& data) const {
    return "/0" + std::string(1, status) + data + "\r";
}

std::string SyringePump::Reply(std::string_view command, const TextFaults& faults) {
    if (faults.errorLetter != 0)
        return Status(faults.errorLetter);
    const bool busy = faults.busyForever || Busy();
    const char status = busy ? '@' : '`';
    if (command.empty())
        return Status(status);
    if (command == "?")
        return Status(status, std::to_string(m_position));
    if (command == "?8")
        return Status(status, std::to_string(m_port));
    if (command == "&")
        return Status(status, kVersionData);
    if (command == "~V")
        return Status(status, std::to_string(m_tildeV));
    if (command == "~Y")
        return Status(status, std::to_string(m_tildeY));
    // Handled ahead of the busy check so that it can end a running movement. The status was taken
    // before, so the reply to a moving pump still shows '@' and the next query shows ready.
    if (command == "TR") {
        m_busyMs = 0;
        return Status(status);
    }
    if (busy)
        return Status(status); // a busy pump takes no new command
    if (command.starts_with("~V") || command.starts_with("~Y")) {
        std::size_t i = 2;
        const int value = StepNumber(command, i);
        if (value < 0 || i != command.size())
            return Status('C');
        (command[1] == 'V' ? m_tildeV : m_tildeY) = value;
        return Status(status);
    }
    if (command == "Y4R") {
        MoveTo(0);
        m_busyFrom = platform::Clock::GetTickCount();
        m_busyMs = kResetMs;
        RecordBusy(m_busyMs);
        return Status(status);
    }
    return Status(RunProgram(command));
}

char SyringePump::RunProgram(std::string_view program) {
    const bool run = program.ends_with('R');
    if (run)
        program.remove_suffix(1);
    // Checked whole before anything moves.
    struct Step {
        char op;
        int value;
    };
    // The first pass follows the plunger in a local copy, so a late bad step leaves the pump
    // untouched: from 0, "P30000P20000R" reaches 50000 on its second step and answers 'C' with the
    // plunger still at 0.
    std::vector<Step> steps;
    int position = m_position;
    for (std::size_t i = 0; i < program.size();) {
        char op = program[i++];
        if (op == 'o' && i < program.size() && program[i] == '-')
            ++i;
        if (std::string_view("oPADVMK").find(op) == std::string_view::npos)
            return 'B';
        const int value = StepNumber(program, i);
        if (value < 0)
            return 'C';
        switch (op) {
        case 'o':
            if (value < 1 || value > kPorts)
                return 'C';
            break;
        case 'P':
            position += value;
            break;
        case 'D':
            position -= value;
            break;
        case 'A':
            position = value;
            break;
        case 'V':
            if (value < 1 || value > 10000)
                return 'C';
            break;
        default:
            break;
        }
        if (position < 0 || position > kFullStroke)
            return 'C';
        steps.push_back({op, value});
    }
    // Without the closing R the program is only checked: a valid one answers ready and is not
    // kept.
    if (!run)
        return '`';
    // Total is also the offset at which the next step starts. From 0, "o3V5000P24000M1000R" takes
    // 500 ms for the valve and about 5000 for the stroke, so the pause is entered at about 5500
    // and the pump is busy for about 6500.
    DWORD total = 0;
    std::vector<TimelinePause> pauses;
    int speed = m_speed;
    for (const Step& step : steps) {
        switch (step.op) {
        case 'o':
            m_port = step.value;
            m_plant([&](Plant& plant) { plant.SetInput("syringe.port", m_port); });
            total += kValveTurnMs;
            break;
        case 'P':
        case 'D':
        case 'A': {
            const int target =
                step.op == 'A' ? step.value : m_position + (step.op == 'P' ? step.value : -step.value);
            // The distance must be taken before MoveTo overwrites m_position.
            total += StrokeMs(std::abs(target - m_position), speed);
            MoveTo(target);
            break;
        }
        case 'V':
            speed = step.value;
            m_speed = speed;
            break;
        case 'M':
            pauses.push_back({total, static_cast<DWORD>(step.value)});
            total += static_cast<DWORD>(step.value);
            break;
        case 'K':
            m_backlash = step.value;
            break;
        default:
            break;
        }
    }
    m_busyFrom = platform::Clock::GetTickCount();
    m_busyMs = total;
    RecordBusy(m_busyMs, std::move(pauses));
    return '`';
}

void SyringePump::MoveTo(int position) {
    m_position = position;
    // Converting to double first avoids integer overflow and truncation: 24000 steps of a 1000 ul
    // syringe give 500.
    const double volumeUl = static_cast<double>(position) * m_syringeSizeUl / kFullStroke;
    m_plant([&](Plant& plant) { plant.SetInput("syringe.volume", volumeUl); });
}

} // namespace sim
