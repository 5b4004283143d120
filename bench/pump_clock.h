#pragma once

// How long the simulated syringe pump is busy with the commands it received,
// worked out from the commands themselves (the benchmarks' yardstick).
#include <cstdlib>
#include <string_view>

#include "sim/instrument/devices/syringe_pump.h"

namespace bench_support {

// The time the simulated pump is busy with one program: plunger strokes at
// the speed in force, valve turns and pauses. Speed and position carry over
// from one command to the next, as in the pump.
struct PumpClock {
    int speed = 10000;
    long long position = 0;
    double busyMs = 0.0;

    void Run(std::string_view command) {
        if (!command.starts_with("/1") || !command.ends_with('R')) {
            return; // queries
        }
        command = command.substr(2, command.size() - 3);
        for (std::size_t i = 0; i < command.size();) {
            const char op = command[i++];
            if (i < command.size() && command[i] == '-') {
                ++i;
            }
            long long value = 0;
            while (i < command.size() && command[i] >= '0' && command[i] <= '9') {
                value = value * 10 + (command[i++] - '0');
            }
            switch (op) {
            case 'o':
                busyMs += sim::SyringePump::kValveTurnMs;
                break;
            case 'P':
            case 'D':
            case 'A': {
                const long long target = op == 'A' ? value : position + (op == 'P' ? value : -value);
                busyMs += sim::SyringePump::StrokeMs(std::llabs(target - position), speed);
                position = target;
                break;
            }
            case 'V':
                speed = static_cast<int>(value);
                break;
            case 'M':
                busyMs += static_cast<double>(value);
                break;
            default:
                break;
            }
        }
    }
};

} // namespace bench_support
