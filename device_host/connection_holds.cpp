/*
 * Keeps track of what a connection has started in the core and undoes it in ReleaseAll, clearing
 * each entry on the way so that a second call finds nothing to release.
 */
#include "device_host/connection_holds.h"

#include "analyzer_engine/core_interface/core_interface.h"

namespace {

constexpr int kChangeSyringeActivity = 36;

} // namespace

void ConnectionHolds::MaintPolling(bool start) {
    if (start) {
        ++m_nMaintPolling;
    } else if (m_nMaintPolling > 0) {
        // A stop without a counted start leaves the count at 0.
        --m_nMaintPolling;
    }
}

void ConnectionHolds::ReleaseAll() {
    CString ignored;
    if (m_bSyringeChange) {
        CCoreInterface::ResetActivityToController(kChangeSyringeActivity, ignored);
        m_bSyringeChange = false;
    }
    if (!m_strRotaryClient.IsEmpty()) {
        CCoreInterface::StartRotaryStatusPolling(0, m_strRotaryClient, ignored);
        m_strRotaryClient.Empty();
    }
    for (; m_nMaintPolling > 0; --m_nMaintPolling) {
        CCoreInterface::StartStopMaintDataPolling(0, ignored);
    }
}
