/*
 * Collects waits in one shared vector: Note appends while the switch is on and Waits hands out a
 * copy, both under the mutex, while the atomic flag lets Note return early without locking.
 */
#include "analyzer_engine/state_machine/state_wait_record.h"

#include <atomic>
#include <mutex>

namespace state_wait_record {

namespace {

std::atomic<bool> g_keep{false};
std::mutex g_mutex;
std::vector<Wait> g_waits;

} // namespace

void Keep(bool keep) {
    std::lock_guard lock(g_mutex);
    g_waits.clear();
    if (!keep) {
        g_waits.shrink_to_fit();
    }
    g_keep.store(keep);
}

std::vector<Wait> Waits() {
    std::lock_guard lock(g_mutex);
    return g_waits;
}

bool Keeping() {
    return g_keep.load(std::memory_order_relaxed);
}

void Note(const Wait& wait) {
    if (!Keeping()) {
        return;
    }
    std::lock_guard lock(g_mutex);
    // The flag is read again under the mutex because Keep(false) may have run since the first
    // look, and its cleared record must stay empty.
    if (g_keep.load() && g_waits.size() < kKept) {
        g_waits.push_back(wait);
    }
}

} // namespace state_wait_record
