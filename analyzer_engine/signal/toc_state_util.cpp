#include "analyzer_engine/signal/toc_state_util.h"

#include <atomic>

namespace {

// The result calculation attaches its records here; until it does, only
// their lifetime is kept.
std::atomic<bool> g_sampleResults{false};

} // namespace

void CTOCStateUtil::CreateSampleResults() {
    g_sampleResults.store(true);
}

void CTOCStateUtil::ReleaseSampleResults() {
    g_sampleResults.store(false);
}

bool CTOCStateUtil::HasSampleResults() {
    return g_sampleResults.load();
}
