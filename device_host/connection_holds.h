#pragma once

// What one connection has set in the core that outlives its requests: a
// syringe change (activity 36), the rotary sampler's status poller for its
// token, and maintenance-polling requests. When the connection ends, all of
// it is released, so a client that drops away leaves nothing held.
#include "platform/core/cstring.h"

class ConnectionHolds {
public:
    // What the connection's commands set or cleared.
    void SyringeChange(bool held) { m_bSyringeChange = held; }
    // The client (token) a started rotary poller serves; empty when stopped.
    void RotaryPoller(const CString& client) { m_strRotaryClient = client; }
    // A start counts in the core whatever it answered; a stop ends one.
    void MaintPolling(bool start);
    // Releases whatever is still held.
    void ReleaseAll();

private:
    bool m_bSyringeChange = false;
    CString m_strRotaryClient;
    int m_nMaintPolling = 0;
};
