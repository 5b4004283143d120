#pragma once

// A text device that only records the commands it receives and answers each
// with one fixed reply; it holds the place of the syringe pump and the XYZ
// autosampler until their models exist. Thread-safe.
#include "sim/instrument/bus/bus_device.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// The replies of a ready pump and of a ready sampler.
inline constexpr std::string_view kSyringeReadyReply = "/0`\r";
inline constexpr std::string_view kXyzReadyReply = "^0|1\r";

class TextStandIn : public TextDevice {
public:
    explicit TextStandIn(std::string reply);

    std::string Answer(std::string_view command) override;

    std::vector<std::string> Commands() const;

private:
    const std::string m_reply;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_commands;
};

} // namespace sim
