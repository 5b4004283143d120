/*
 * Counts a reboot request before calling the installed hook, which may never return.
 */
#include "platform/os/power.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<RebootHook> g_hook{nullptr};
std::atomic<int> g_requests{0};

} // namespace

void SetRebootHook(RebootHook hook) {
    g_hook.store(hook);
}

int Reboot() {
    g_requests.fetch_add(1);
    // Read once, so the pointer tested is the one called.
    const RebootHook hook = g_hook.load();
    return hook != nullptr ? hook() : 0;
}

int GetRebootRequestCount() {
    return g_requests.load();
}

} // namespace platform
