#pragma once

// The messages the panel's windows tell each other about, registered by
// name: every process that registers a name gets the same number. The panel
// registers each name once (RegisterPanelMessages, before its first window)
// and every window reads the shared number; 0 until then. The keypad's five
// come with the keypad (keypad_messages.h).
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "platform/os/wintypes.h"

// Life line: posted by the poller to the main window.
extern UINT UWM_LIFELINEPACKETRECEIVED;
extern UINT UWM_LIFELINESOCKEDCLOSED;
// Help: wParam 1 starts the viewer for the stored page, 0 only puts the help
// window away. LOGOUT_USER is registered and never used.
extern UINT SHOW_HELP;
extern UINT LOGOUT_USER;

void RegisterPanelMessages();
