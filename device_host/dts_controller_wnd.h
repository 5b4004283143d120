#pragma once

// The invisible window of the uplink's sender: it receives the sender's
// progress and failures and its retry timer, reconnects to the RSX PC when
// the timer finds the connection down, and clears a stale connection warning
// once the connection is back. It lives on the main thread.
#include <memory>

#include "platform/core/cstring.h"
#include "platform/os/message_window.h"

class CDTSControllerWnd : public platform::MessageWindow {
public:
    // The fixed text of a file that was moved to the rejected folder.
    static const TCHAR* const kBadFileText;

    CDTSControllerWnd() = default;

    // 0 created and sending started, 1 the window exists already.
    int CreateControllerWindow();
    void OnTimer(UINT timerId);
    int OnDTSMessage(WPARAM type, const CString& text);
    void OnMessage(const platform::Message& message) override;

private:
    bool m_bCreated = false;
};
