#include "sim/instrument/bus/text_stand_in.h"

namespace sim {

namespace {
// Commands kept; older ones are dropped so that long runs stay bounded.
constexpr std::size_t kKeptCommands = 10000;
} // namespace

TextStandIn::TextStandIn(std::string reply) : m_reply(std::move(reply)) {}

std::string TextStandIn::Answer(std::string_view command) {
    std::lock_guard lock(m_mutex);
    if (m_commands.size() == kKeptCommands)
        m_commands.pop_front();
    m_commands.emplace_back(command);
    return m_reply;
}

std::vector<std::string> TextStandIn::Commands() const {
    std::lock_guard lock(m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

} // namespace sim
