/*
 * One process-wide atomic flag, closed at start, lets threads read and set it without a lock.
 */
#include "device_host/serving_gate.h"

#include <atomic>

namespace serving_gate {
namespace {
std::atomic<bool> g_finished{false};
} // namespace

bool CoreStartFinished() {
    return g_finished.load();
}

void SetCoreStartFinished(bool finished) {
    g_finished.store(finished);
}

} // namespace serving_gate
