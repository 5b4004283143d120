/*
 * Appends each reported call to one process-wide list guarded by a mutex, and hands out copies of
 * it.
 */
#include "operator_panel/widgets/stand_in_calls.h"

#include <mutex>

namespace stand_in {
namespace {

std::mutex g_lock;
std::vector<std::string> g_calls;

} // namespace

void Record(const std::string& call) {
    std::lock_guard held(g_lock);
    g_calls.push_back(call);
}

std::vector<std::string> Calls() {
    std::lock_guard held(g_lock);
    return g_calls;
}

std::vector<std::string> CallsOf(const std::string& prefix) {
    std::vector<std::string> found;
    // Calls() takes g_lock itself, so it must not be held here: std::mutex is not recursive.
    for (const std::string& call : Calls()) {
        if (call.rfind(prefix, 0) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

void ClearCalls() {
    std::lock_guard held(g_lock);
    g_calls.clear();
}

} // namespace stand_in
