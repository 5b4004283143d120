/*
 * Decides under one lock which machine ends a pass, from the partner's thread flag, its
 * stepped-aside mark and the shared claim.
 */
#include "analyzer_engine/state_machine/sequence_end.h"

#include <mutex>

#include "analyzer_engine/state_machine/run_flags.h"

namespace {

std::mutex g_endLock;
RunFlags::PerMachine g_steppedAside{};

} // namespace

namespace sequence_end {

void Launched(int id) {
    std::lock_guard lock(g_endLock);
    g_steppedAside[id].store(false);
}

bool StepAside(int id) {
    std::lock_guard lock(g_endLock);
    // The ids are 1 and 2, so 3 - 1 gives 2 and 3 - 2 gives 1.
    const int other = 3 - id;
    const bool partnerTakesRows =
        RunFlags::machineThreadActive[other].load() && !g_steppedAside[other].load();
    const bool stepAside = partnerTakesRows || RunFlags::sequenceEndClaimed.load();
    // Tells the partner's later call that this machine takes no more rows.
    g_steppedAside[id].store(stepAside);
    if (!stepAside) {
        RunFlags::sequenceEndClaimed.store(true);
    }
    return stepAside;
}

} // namespace sequence_end
