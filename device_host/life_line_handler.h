#pragma once

// A life-line connection: every message it sends is answered with the
// instrument status record, with the number of connected command clients.
// On a PC's port only an address with a registered PC session is answered.
#include <atomic>

#include "device_host/client_handler.h"

class CLifeLineHandler : public CClientHandler {
public:
    CLifeLineHandler(IClientSocket* connection, bool pcPort);

    // 0, or -2 when the record could not be written (no answer then); -3 on
    // a PC's port for an address without a registered session.
    int Process(const BYTE* request, int length, std::vector<BYTE>& response) override;
    bool IsEstablished() const override { return m_bAnswered.load(); }

private:
    bool PeerHasPcSession() const;

    std::atomic<bool> m_bAnswered{false};
};
